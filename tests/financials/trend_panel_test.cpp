// SPDX-License-Identifier: GPL-3.0-or-later
// How the trend panel looks, from its pixels: the selected period in the focus
// colour, a break in time marked, the page's tip set apart from the panel.

#include <QFrame>
#include <QImage>
#include <QLabel>
#include <functional>
#include <string>

#include "app/constants.h"
#include "financials/trend_axis.h"
#include "financials/trend_panel.h"
#include "statements.h"
#include "support/window.h"

namespace {

using financials::Trend;
using market::Cell;

// Pixels of `colour` in `area` of `image`.
int count(const QImage& image, QRect area, const QColor& colour) {
    int n = 0;
    area = area.intersected(image.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += image.pixelColor(x, y) == colour;
    return n;
}

Trend trend_of(std::vector<std::string> ends, market::Frequency frequency) {
    std::vector<Cell> values;
    for (std::size_t i = 0; i < ends.size(); ++i) values.emplace_back(100.0 + double(i % 3) * 40);
    return financials::metric_trend(make_statement({"Total Revenue"}, ends, {values}), 0,
                                    market::StatementKind::Income, frequency);
}

QImage painted(financials::TrendPanel& panel) {
    panel.resize(900, 220);
    return panel.grab().toImage();
}

TEST(TrendPanelLook, TheSelectedBarIsMarkedInTheFocusColour) {
    financials::TrendPanel panel;
    panel.show_trend(trend_of({"2024-12-31", "2023-12-31", "2022-12-31", "2021-12-31"},
                              market::Frequency::Annual),
                     1);
    const QImage image = painted(panel);
    EXPECT_GT(count(image, panel.bar_rect(1), COLORS.focus), 0);
    for (std::size_t i : {0u, 2u, 3u})
        EXPECT_EQ(count(image, panel.bar_rect(i), COLORS.focus), 0) << i;
}

// Two and a half years left out between two quarters: a dashed line between their
// bars, where elsewhere bars simply follow each other.
TEST(TrendPanelLook, ABreakInTimeIsMarked) {
    std::vector<std::string> ends;
    for (const char* end :
         {"2019-06-30", "2019-03-31", "2018-12-31", "2016-03-31", "2015-12-31", "2015-09-30"})
        ends.emplace_back(end);
    financials::TrendPanel panel;
    const Trend trend = trend_of(ends, market::Frequency::Quarterly);
    ASSERT_TRUE(financials::break_before(trend, 3));
    panel.show_trend(trend, std::nullopt);
    const QImage image = painted(panel);
    const auto between = [&](std::size_t i) {  // the columns between bar i-1 and bar i
        const int x = (panel.bar_rect(i - 1).right() + panel.bar_rect(i).left()) / 2;
        return QRect(x - 1, panel.bar_rect(i).top() - 30, 3, 60);
    };
    EXPECT_GE(count(image, between(3), COLORS.muted), 15);
    EXPECT_LE(count(image, between(2), COLORS.muted), 3);  // the zero line alone
}

class FinancialsPage : public WindowTest {};

// The tip under the panel is the page's: a rule and a gap keep it from reading as
// the panel's caption.
TEST_F(FinancialsPage, TheTipIsSetApartFromTheTrendPanel) {
    app->notebook->setCurrentWidget(app->fin_tab);
    show();
    auto* tip = app->fin_tab->findChild<QLabel*>(QStringLiteral("fin_hint_lbl"));
    ASSERT_NE(tip, nullptr);
    const auto in_page = [&](QWidget* w) {
        return QRect(w->mapTo(app->fin_tab, QPoint(0, 0)), w->size());
    };
    const QRect panel = in_page(app->fin_trend), below = in_page(tip);
    EXPECT_GE(below.top() - panel.bottom() - 1, 16);
    auto* rule = app->fin_tab->findChild<QFrame*>(QStringLiteral("fin_hint_rule"));
    ASSERT_NE(rule, nullptr);
    EXPECT_GT(in_page(rule).top(), panel.bottom());
    EXPECT_LT(in_page(rule).bottom(), below.top());
}

}  // namespace
