// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The trend panel under the Financials table: one metric as bars over its periods.
// It draws a Trend and follows the pointer and the keys; every rule of what it shows
// lives in financials/trend.h.

#include <QWidget>
#include <optional>

#include "financials/trend.h"

namespace financials {

class TrendPanel final : public QWidget {
    Q_OBJECT

public:
    explicit TrendPanel(QWidget* parent = nullptr);

    // Shows `trend` with the bar of `selected` (the table row's period) highlighted.
    void show_trend(Trend trend, std::optional<std::size_t> selected);
    // Shows the hint instead of bars.
    void show_hint();

    const Trend& trend() const { return trend_; }
    bool showing_hint() const { return trend_.bars.empty(); }
    std::optional<std::size_t> selected_bar() const { return selected_; }
    // The bar the read-out names: under the pointer, else moved to by keys, else the
    // selected one.
    std::optional<std::size_t> current_bar() const;
    // The read-out line (empty with the hint).
    QString read_out_text() const;
    // Where bar `i` is drawn, in the panel's coordinates (its slot where it has no value).
    QRect bar_rect(std::size_t i) const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Geometry {
        QRect heading;  // title and read-out
        QRect plot;     // the bars and the zero line
        int label_top = 0;
    };
    Geometry geometry() const;
    std::optional<std::size_t> slot_at(QPoint pos) const;
    void move_key_bar(std::size_t bar);
    void tell_focus();

    Trend trend_;
    ValueAxis axis_;
    std::optional<std::size_t> selected_;
    std::optional<std::size_t> hovered_;
    std::optional<std::size_t> key_bar_;
};

}  // namespace financials
