// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logo.h"

#include <QPainter>
#include <QPainterPath>

#include "app/constants.h"

void paint_logo(QPainter& p, double scale) {
    p.save();
    p.scale(scale, scale);
    p.fillRect(QRectF(0, 0, 28, 28), COLORS.panel);
    // Frame (1,1)-(27,27), outline width 1 in `border`, filled `panel`.
    p.setPen(QPen(COLORS.border, 1));
    p.setBrush(COLORS.panel);
    p.drawRect(QRectF(1, 1, 26, 26));
    // Three bars: width 4, spacing 4, on the base line y = 22, heights 8, 14, 19.
    p.setPen(Qt::NoPen);
    p.setBrush(COLORS.accent);
    const int heights[] = {8, 14, 19};
    for (int i = 0; i < 3; ++i) p.drawRect(QRectF(6 + 8 * i, 22 - heights[i], 4, heights[i]));
    // A smooth line of width 2 over the bar tops (8,14), (16,8), (24,3): one
    // quadratic curve whose control point makes it pass through the middle top.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(COLORS.accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF start(8, 14), mid(16, 8), end(24, 3);
    QPainterPath path(start);
    path.quadTo(2 * mid - (start + end) / 2, end);
    p.drawPath(path);
    p.restore();
}
