// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace {

QString program_dir() {
    // /proc/self/exe works before (and without) a QCoreApplication.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return {};
}

double lanczos_kernel(double x) {
    constexpr double a = 3.0;
    if (x == 0.0) return 1.0;
    if (x <= -a || x >= a) return 0.0;
    const double px = std::numbers::pi * x;
    return a * std::sin(px) * std::sin(px / a) / (px * px);
}

// Weights of one output sample along one axis: which inputs, and how much each counts.
struct Taps {
    int first = 0;
    std::vector<double> weights;
};

std::vector<Taps> make_taps(int in_len, int out_len) {
    std::vector<Taps> taps(out_len);
    const double scale = double(in_len) / out_len;
    const double support = 3.0 * std::max(1.0, scale);  // widen the kernel when shrinking
    const double stretch = std::max(1.0, scale);
    for (int o = 0; o < out_len; ++o) {
        const double centre = (o + 0.5) * scale - 0.5;
        const int lo = std::max(0, int(std::floor(centre - support)));
        const int hi = std::min(in_len - 1, int(std::ceil(centre + support)));
        Taps& t = taps[o];
        t.first = lo;
        double sum = 0.0;
        for (int i = lo; i <= hi; ++i) {
            const double w = lanczos_kernel((i - centre) / stretch);
            t.weights.push_back(w);
            sum += w;
        }
        if (sum != 0.0)
            for (double& w : t.weights) w /= sum;
    }
    return taps;
}

// Reads its file into a QIcon on the first question that needs the images.
class IconOnDemand final : public QIconEngine {
public:
    explicit IconOnDemand(QString path) : path_(std::move(path)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return false; }  // the file was found readable
    QString key() const override { return QStringLiteral("IconOnDemand"); }
    QIconEngine* clone() const override { return new IconOnDemand(*this); }

private:
    const QIcon& icon() {
        if (!read_) {
            icon_ = QIcon(path_);
            read_ = true;
        }
        return icon_;
    }

    QString path_;
    QIcon icon_;
    bool read_ = false;
};

}  // namespace

QString resource_path(const QString& rel_path) {
    QString base = program_dir();
    if (base.isEmpty()) return QDir::current().absoluteFilePath(rel_path);
    // Installed layout: <prefix>/bin/quorvane with data in <prefix>/share/quorvane.
    // The build tree has its assets right beside the executable, which wins.
    const QDir dir(base);
    if (!QFileInfo::exists(dir.filePath(rel_path))) {
        const QString installed = QDir::cleanPath(base + QStringLiteral("/../share/quorvane"));
        if (QFileInfo::exists(QDir(installed).filePath(rel_path))) base = installed;
    }
    return QDir(base).filePath(rel_path);
}

QImage lanczos_resize(const QImage& src_in, QSize size) {
    const QImage src = src_in.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    const int sw = src.width(), sh = src.height();
    const int dw = size.width(), dh = size.height();
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return {};
    const auto xt = make_taps(sw, dw);
    const auto yt = make_taps(sh, dh);

    // Horizontal pass into a buffer of doubles, then vertical pass into the result. Each
    // source row is turned into numbers once, rather than once for each of the output
    // samples that read it.
    std::vector<std::array<double, 4>> tmp(std::size_t(dw) * sh);
    std::vector<double> line(4 * std::size_t(sw));
    for (int y = 0; y < sh; ++y) {
        const uchar* row = src.constScanLine(y);
        std::copy(row, row + 4 * sw, line.begin());
        for (int x = 0; x < dw; ++x) {
            const Taps& t = xt[x];
            const double* p = line.data() + 4 * t.first;
            double r = 0, g = 0, b = 0, a = 0;
            for (const double w : t.weights) {
                r += w * p[0];
                g += w * p[1];
                b += w * p[2];
                a += w * p[3];
                p += 4;
            }
            tmp[std::size_t(y) * dw + x] = {r, g, b, a};
        }
    }
    QImage out(dw, dh, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < dh; ++y) {
        uchar* row = out.scanLine(y);
        const Taps& t = yt[y];
        for (int x = 0; x < dw; ++x) {
            std::array<double, 4> acc{};
            for (std::size_t k = 0; k < t.weights.size(); ++k) {
                const auto& p = tmp[std::size_t(t.first + int(k)) * dw + x];
                for (int c = 0; c < 4; ++c) acc[c] += t.weights[k] * p[c];
            }
            const double alpha = std::clamp(acc[3], 0.0, 255.0);
            for (int c = 0; c < 3; ++c)  // premultiplied colour never exceeds alpha
                row[4 * x + c] = uchar(std::lround(std::clamp(acc[c], 0.0, alpha)));
            row[4 * x + 3] = uchar(std::lround(alpha));
        }
    }
    return out.convertToFormat(QImage::Format_RGBA8888);
}

QImage read_image(const QString& path, std::optional<QSize> size) {
    const QString file = QDir::isAbsolutePath(path) ? path : resource_path(path);
    // First as the format its suffix names: Qt's own PNG reader, asked for by name,
    // needs no plugin, where recognising the file by its content would load every
    // image plugin installed to ask each whether the file is theirs.
    QImageReader named(file, QFileInfo(file).suffix().toLatin1());
    named.setAutoDetectImageFormat(false);
    QImage img = named.read();
    if (img.isNull()) {
        QImageReader reader(file);
        img = reader.read();
        if (img.isNull())
            throw std::runtime_error(QStringLiteral("cannot read image %1: %2")
                                         .arg(file, reader.errorString())
                                         .toStdString());
    }
    return size ? lanczos_resize(img, *size) : img.convertToFormat(QImage::Format_RGBA8888);
}

QPixmap load_image_for_tk(const QString& path, std::optional<QSize> size) {
    return QPixmap::fromImage(read_image(path, size));
}

QIcon icon_on_demand(const QString& path) {
    // Only the file's header is read here.
    if (!QImageReader(path).canRead()) return {};
    return QIcon(new IconOnDemand(path));
}
