// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The company panel beside the Financials table: the company of the last fetch at a
// glance, a figure a row under its section's title. Every text from the service is
// plain text with its control characters written out; the website opens in the
// browser only where it is a web address; the business summary shows its first
// sentences, and the whole of it on "More".

#include <QScrollArea>
#include <QString>
#include <QUrl>
#include <map>
#include <string>

#include "financials/company_card.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace financials {

class FigureName;

class CompanyPanel final : public QScrollArea {
    Q_OBJECT

public:
    explicit CompanyPanel(QWidget* parent = nullptr);
    ~CompanyPanel() override;

    // Shows `card` in place of what was shown, the summary folded; an empty card
    // shows where the figures come from. While the panel is hidden (the user is on the
    // Prices tab) the card waits for it to be shown: a fetch costs the window nothing
    // for a panel nobody sees.
    void show_card(CompanyCard card);

    // The parts, for tests and automation; reading one puts a waiting card in place.
    QLabel* title_label() { return filled(title_); }
    QLabel* as_of_label() { return filled(as_of_); }
    QLabel* note_label() { return filled(note_); }
    QLabel* summary_label();        // none without a summary
    QPushButton* more_button();     // none for a short summary
    QPushButton* website_button();  // none unless it opens
    // Each figure as shown, "name\ttext", in order (the summary as far as it is shown).
    QStringList figure_lines();

    QSize sizeHint() const override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill_card();
    template <class Part>
    Part* filled(Part* part) {
        if (waiting_) fill_card();
        return part;
    }
    QLabel* shown_summary() const;
    QPushButton* shown_link() const;

    // A figure's row: its name, and its value as text or, for a website that opens, as
    // a link. Made when a card first has the figure, and kept for the next cards: a
    // fetch's company then costs texts set, not widgets made.
    struct Row {
        QWidget* widget = nullptr;
        FigureName* name = nullptr;
        QLabel* value = nullptr;
        QPushButton* link = nullptr;
        QUrl address;  // what the link opens
    };
    Row& row(const market::ProfileFigure& figure);
    QLabel* heading(std::string_view title);
    void fill(Row& row, const market::ProfileFigure& figure, int name_width);
    void fill_summary(const market::ProfileFigure& figure);
    void show_whole_summary(bool whole);

    QWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* as_of_ = nullptr;
    QLabel* note_ = nullptr;
    QVBoxLayout* figures_ = nullptr;  // the card's headings and rows, in order
    std::map<std::string, Row, std::less<>> rows_;
    std::map<std::string, QLabel*, std::less<>> headings_;
    QWidget* summary_block_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* more_ = nullptr;
    QString summary_whole_, summary_start_;
    CompanyCard card_;      // the card shown, or waiting to be
    bool waiting_ = false;  // for the panel to be shown
};

}  // namespace financials
