// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The company panel beside the Financials table: the company of the last fetch at a
// glance, a figure a row under its section's title. Every text from the service is
// plain text with its control characters written out; the website opens in the
// browser only where it is a web address; the business summary shows its first
// sentences, and the whole of it on "More".

#include <QScrollArea>
#include <QString>

#include "financials/company_card.h"

class QGridLayout;
class QLabel;
class QPushButton;

namespace financials {

class CompanyPanel final : public QScrollArea {
    Q_OBJECT

public:
    explicit CompanyPanel(QWidget* parent = nullptr);

    // Shows `card` in place of what was shown, the summary folded; an empty card
    // shows where the figures come from.
    void show_card(const CompanyCard& card);

    // The parts, for tests and automation.
    QLabel* title_label() const { return title_; }
    QLabel* as_of_label() const { return as_of_; }
    QLabel* note_label() const { return note_; }
    QLabel* summary_label() const { return summary_; }        // none without a summary
    QPushButton* more_button() const { return more_; }        // none for a short summary
    QPushButton* website_button() const { return website_; }  // none unless it opens
    // Each figure as shown, "name\ttext", in order (the summary as far as it is shown).
    QStringList figure_lines() const;

    QSize sizeHint() const override;

private:
    void add_figure(QGridLayout* grid, const market::ProfileFigure& figure);
    void add_summary(QGridLayout* grid, const market::ProfileFigure& figure);
    void show_whole_summary(bool whole);

    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* as_of_ = nullptr;
    QLabel* note_ = nullptr;
    QWidget* figures_ = nullptr;  // made anew for each card
    QLabel* summary_ = nullptr;
    QPushButton* more_ = nullptr;
    QPushButton* website_ = nullptr;
    QString summary_whole_, summary_start_;
};

}  // namespace financials
