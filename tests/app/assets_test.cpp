// SPDX-License-Identifier: GPL-3.0-or-later
// The window's icon and header logo for every layout of the optional image files.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTest>

#include "app/finance_app.h"
#include "app/resources.h"
#include "support/fake_market.h"
#include "support/recording_dialogs.h"

namespace {

// How each optional image file is laid out for a case: absent, a copy of the shipped file, or
// bytes no image decoder reads.
enum class File { Missing, Good, Unreadable };

// One layout of the icon and logo files, together with what the window must show for it.
struct AssetCase {
    const char* name;
    File ico;
    File png;
    // Expected outcome.
    enum class Icon { Default, FromIco, FromPng } icon;
    bool header_image;  // true: logo_label with the PNG; false: the drawn logo
};

// Note the fifth case: a good PNG does not stand in for a broken .ico as the window icon, yet the
// header still shows the PNG. In the last case the .ico sets the icon while the header falls back
// to the drawn logo.
const AssetCase kCases[] = {
    {"no assets", File::Missing, File::Missing, AssetCase::Icon::Default, false},
    {"only logo.png", File::Missing, File::Good, AssetCase::Icon::FromPng, true},
    {"both files", File::Good, File::Good, AssetCase::Icon::FromIco, true},
    {"unreadable png, no ico", File::Missing, File::Unreadable, AssetCase::Icon::Default, false},
    {"unreadable ico is not replaced by png", File::Unreadable, File::Good,
     AssetCase::Icon::Default, true},
    {"only ico", File::Good, File::Missing, AssetCase::Icon::FromIco, false},
};

// Removes any earlier file first, so a case never sees the file left by the case before it.
void place(const QString& dir, const QString& name, File f) {
    const QString target = dir + "/" + name;
    QFile::remove(target);
    if (f == File::Missing) return;
    if (f == File::Good) {
        // An ASSERT that fails here returns from place only; the test goes on and the checks after
        // it report the outcome.
        ASSERT_TRUE(QFile::copy(QStringLiteral(QUORVANE_SOURCE_ASSETS "/") + name, target));
    } else {
        QFile out(target);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The file exists but holds text, so it fails to decode rather than fails to open.
        out.write("this is not an image");
    }
}

}  // namespace

TEST(Assets, IconAndHeaderLogoFollowTheFilesPresent) {
    // The assets directory beside the program, where resource_path resolves relative paths (see
    // the last test).
    const QString dir = QCoreApplication::applicationDirPath() + "/assets";
    for (const AssetCase& c : kCases) {
        SCOPED_TRACE(c.name);
        QDir(dir).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dir));
        place(dir, "app_icon.ico", c.ico);
        place(dir, "logo.png", c.png);
        // Clears the application-wide icon so a FromPng case cannot leak its icon into the Default
        // or FromIco checks of the next case.
        QApplication::setWindowIcon(QIcon());

        auto log = std::make_shared<DialogLog>();
        // The window is built only after the files are in place, because the checks that follow
        // read what it picked up while being constructed.
        FinanceApp app(std::make_shared<FakeMarket>(), std::make_unique<RecordingDialogs>(log));

        const QIcon icon = app.windowIcon();
        switch (c.icon) {
            case AssetCase::Icon::Default:
                EXPECT_TRUE(icon.availableSizes().isEmpty());
                EXPECT_TRUE(QApplication::windowIcon().isNull());
                break;
            case AssetCase::Icon::FromIco:
                // The .ico carries several sizes; the PNG only one.
                EXPECT_GT(icon.availableSizes().size(), 1);
                // The .ico sets the window's own icon only; the application-wide default stays
                // empty.
                EXPECT_TRUE(QApplication::windowIcon().isNull());
                break;
            case AssetCase::Icon::FromPng:
                EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(256, 256)});
                // The default for every later top-level window too.
                EXPECT_EQ(QApplication::windowIcon().availableSizes(),
                          QList<QSize>{QSize(256, 256)});
                break;
        }
        if (c.header_image) {
            ASSERT_NE(app.logo_label, nullptr);
            // The header shows the logo at 28 x 28 whichever way it was made.
            EXPECT_EQ(app.logo_img.size(), QSize(28, 28));
            EXPECT_EQ(app.fallback_logo, nullptr);
        } else {
            EXPECT_EQ(app.logo_label, nullptr);
            EXPECT_TRUE(app.logo_img.isNull());
            ASSERT_NE(app.fallback_logo, nullptr);
            EXPECT_EQ(app.fallback_logo->size(), QSize(28, 28));
        }
        EXPECT_TRUE(log->boxes.empty()) << "a missing or bad image is never reported";
    }
    // Removes the files and the application icon so later tests start without either.
    QDir(dir).removeRecursively();
    QApplication::setWindowIcon(QIcon());
}

// A flat colour survives any resampling whose weights sum to one, so every pixel must keep the
// source colour and alpha within 1 for rounding.
TEST(Assets, LanczosResampleHitsTheExactSizeAndKeepsFlatColour) {
    const QString path = QDir::temp().filePath("quorvane_flat.png");
    QImage flat(100, 60, QImage::Format_RGBA8888);
    flat.fill(QColor(0x16, 0xa3, 0x4a, 200));
    ASSERT_TRUE(flat.save(path));

    // 100 x 60 is resampled to 28 x 17, a different ratio on each axis.
    const QImage out = load_image_for_tk(path, QSize(28, 17)).toImage();
    EXPECT_EQ(out.size(), QSize(28, 17));  // aspect ratio deliberately not kept
    EXPECT_TRUE(out.hasAlphaChannel());
    // Two corners and the middle, where edge handling and the interior would show an error.
    for (QPoint p : {QPoint(0, 0), QPoint(14, 8), QPoint(27, 16)}) {
        const QColor c = out.pixelColor(p);
        EXPECT_NEAR(c.red(), 0x16, 1);
        EXPECT_NEAR(c.green(), 0xa3, 1);
        EXPECT_NEAR(c.blue(), 0x4a, 1);
        EXPECT_NEAR(c.alpha(), 200, 1);
    }
    // Without a size the image keeps its natural size.
    EXPECT_EQ(load_image_for_tk(path).size(), QSize(100, 60));
    QFile::remove(path);
}

// PNG bytes under a .jpg name: the loader must go by the content, both at natural size and when
// resized.
TEST(Assets, AnImageIsReadWhateverItsSuffixSays) {
    const QString path = QDir::temp().filePath("quorvane_png_named.jpg");
    QImage img(40, 30, QImage::Format_RGBA8888);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(path, "PNG"));
    EXPECT_EQ(load_image_for_tk(path).size(), QSize(40, 30));
    EXPECT_EQ(load_image_for_tk(path, QSize(28, 28)).size(), QSize(28, 28));
    QFile::remove(path);
}

// Both a missing file and undecodable bytes throw std::runtime_error, with and without a target
// size.
TEST(Assets, LoadingAMissingOrBrokenImageThrows) {
    EXPECT_THROW(load_image_for_tk(QDir::temp().filePath("quorvane_no_such.png")),
                 std::runtime_error);
    const QString path = QDir::temp().filePath("quorvane_broken.png");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("garbage");
    f.close();
    EXPECT_THROW(load_image_for_tk(path, QSize(28, 28)), std::runtime_error);
    QFile::remove(path);
}

TEST(Assets, RelativePathsResolveBesideTheProgram) {
    EXPECT_EQ(resource_path("assets/logo.png"),
              QCoreApplication::applicationDirPath() + "/assets/logo.png");
}
