// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Lookup and loading of the optional image files in assets/.

#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <optional>

// The absolute path of `rel_path` (with "/" separators) in the resource directory.
// The resource directory is the one holding the program's own file when the
// assets lie beside it (the build tree), else <prefix>/share/quorvane when the
// program is installed under <prefix>/bin; the working directory only when the
// program's own location cannot be determined.
QString resource_path(const QString& rel_path);

// Loads an image as RGBA; with a size, resamples it to exactly that size with a
// Lanczos filter (aspect ratio not kept). Throws std::runtime_error when the file
// is missing or unreadable.
QPixmap load_image_for_tk(const QString& path, std::optional<QSize> size = std::nullopt);
// The same image before it becomes a pixmap: any thread may read it.
QImage read_image(const QString& path, std::optional<QSize> size = std::nullopt);

// Lanczos (a = 3) resampling of an RGBA image to exactly `size`.
QImage lanczos_resize(const QImage& src, QSize size);

// The icon in the image file `path` (an .ico with its several sizes), read when it is
// first drawn or asked for its sizes rather than now: a window system that shows no
// window icons never has it read, and X11 reads it when the window is created. Null
// when the file is not an image this program can read.
QIcon icon_on_demand(const QString& path);
