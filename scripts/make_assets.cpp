// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the logo's geometry into the shipped image files:
//   <out>/logo.png          256 x 256
//   <out>/app_icon.ico      16, 24, 32, 48, 64, 128 and 256 px, PNG-compressed entries
//   <out>/hicolor/<n>x<n>/apps/quorvane.png   desktop-menu icons
// Usage: quorvane-make-assets <out-dir>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QtEndian>
#include <cstdio>
#include <vector>

#include "app/logo.h"

namespace {

QImage render(int px) {
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    paint_logo(p, px / 28.0);
    return img;
}

QByteArray png_bytes(const QImage& img) {
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

template <class T>
void put(QByteArray& out, T v) {
    v = qToLittleEndian(v);
    out.append(reinterpret_cast<const char*>(&v), sizeof v);
}

// An .ico file is a small directory followed by the images; PNG entries are
// accepted by every current reader.
QByteArray make_ico(const std::vector<int>& sizes) {
    std::vector<QByteArray> images;
    for (int s : sizes) images.push_back(png_bytes(render(s)));
    QByteArray out;
    put<quint16>(out, 0);  // reserved
    put<quint16>(out, 1);  // type: icon
    put<quint16>(out, quint16(sizes.size()));
    quint32 offset = 6 + 16 * quint32(sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const int s = sizes[i];
        out.append(char(s >= 256 ? 0 : s));  // 0 means 256
        out.append(char(s >= 256 ? 0 : s));
        out.append(char(0));    // no palette
        out.append(char(0));    // reserved
        put<quint16>(out, 1);   // colour planes
        put<quint16>(out, 32);  // bits per pixel
        put<quint32>(out, quint32(images[i].size()));
        put<quint32>(out, offset);
        offset += quint32(images[i].size());
    }
    for (const auto& img : images) out.append(img);
    return out;
}

bool write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <out-dir>\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    bool ok = write(out + "/logo.png", png_bytes(render(256)));
    ok = write(out + "/app_icon.ico", make_ico({16, 24, 32, 48, 64, 128, 256})) && ok;
    for (int s : {16, 24, 32, 48, 64, 128, 256})
        ok = write(QStringLiteral("%1/hicolor/%2x%2/apps/quorvane.png").arg(out).arg(s),
                   png_bytes(render(s))) &&
             ok;
    return ok ? 0 : 1;
}
