// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Quorvane logo, drawn from its geometry: the header's drawn fallback and the
// generator of the shipped image files both paint it with this function.

class QPainter;

// Paints the 28 x 28 logo with its top-left corner at the painter's origin,
// multiplied by `scale` (1 = the header's size).
void paint_logo(QPainter& p, double scale = 1.0);
