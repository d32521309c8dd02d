// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/company_panel.h"

#include <QAbstractButton>
#include <QDesktopServices>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include "app/constants.h"
#include "app/controls.h"
#include "app/theme.h"
#include "market/text.h"

namespace financials {
namespace {

// The panel's own background, which its labels show through.
QString panel_style() {
    return QStringLiteral(
               "#company_body, #company_body QWidget { background-color: %1; }"
               "#company_body QLabel { background-color: transparent; }"
               "#company_body QLabel[muted=\"true\"] { color: %2; }"
               "#company_body QPushButton[link=\"true\"] {"
               "  background-color: transparent; color: %3; border: 1px solid transparent;"
               "  padding: 0px; text-align: left; }"
               "#company_body QPushButton[link=\"true\"]:focus { border-color: %4; }")
        .arg(COLORS.panel.name(), COLORS.muted.name(), COLORS.accent.name(), COLORS.border.name());
}

QLabel* muted_label(const QString& text, QWidget* parent) {
    QLabel* label = plain_label(text, parent);
    label->setProperty("muted", true);
    return label;
}

// A figure's name, drawn rather than a label: the value's label reads it out with the
// value ("Trailing P/E 38.9"), so a screen reader meets each figure once.
class FigureName final : public QWidget {
public:
    FigureName(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    QSize sizeHint() const override {
        return {fontMetrics().horizontalAdvance(text_), fontMetrics().height()};
    }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(COLORS.muted);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
    }

private:
    QString text_;
};

QString text_of(const market::ProfileFigure& f) { return QString::fromStdString(f.text); }

QString name_of(const market::ProfileFigure& f) {
    return QString::fromUtf8(f.name.data(), static_cast<qsizetype>(f.name.size()));
}

}  // namespace

CompanyPanel::CompanyPanel(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("company_panel"));
    setAccessibleName(QStringLiteral("Company at a glance"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    style_scroll_bar(verticalScrollBar());
    setMinimumWidth(240);

    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("company_body"));
    body_->setAttribute(Qt::WA_StyledBackground, true);
    body_->setStyleSheet(panel_style());
    auto* column = new QVBoxLayout(body_);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(2);

    // The company and the time of its figures follow the tab's selection label; read by
    // their text, what they are in their descriptions.
    title_ = plain_label(QString(), body_);
    title_->setObjectName(QStringLiteral("company_title_lbl"));
    title_->setAccessibleDescription(QStringLiteral("Company"));
    title_->setWordWrap(true);
    QFont bold = title_->font();
    bold.setBold(true);
    title_->setFont(bold);
    column->addWidget(title_);
    as_of_ = muted_label(QString(), body_);
    as_of_->setObjectName(QStringLiteral("company_as_of_lbl"));
    as_of_->setAccessibleDescription(QStringLiteral("Time of the figures"));
    column->addWidget(as_of_);
    note_ = muted_label(QString(), body_);
    note_->setObjectName(QStringLiteral("company_note_lbl"));
    note_->setWordWrap(true);
    column->addWidget(note_);
    column->addStretch(1);
    setWidget(body_);
    show_card({});
}

QSize CompanyPanel::sizeHint() const { return {340, 400}; }

void CompanyPanel::show_card(const CompanyCard& card) {
    delete figures_;
    figures_ = nullptr;
    summary_ = nullptr;
    more_ = nullptr;
    website_ = nullptr;

    title_->setText(card.title);
    title_->setVisible(!card.empty());
    as_of_->setText(card.as_of);
    as_of_->setVisible(!card.as_of.isEmpty());
    note_->setText(card.empty()
                       ? QStringLiteral("Fetch a ticker on the Prices tab to see its company here.")
                       : card.note);
    note_->setVisible(!note_->text().isEmpty());
    if (card.sections.empty()) return;

    figures_ = new QWidget(body_);
    auto* grid = new QGridLayout(figures_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(3);
    grid->setColumnStretch(1, 1);
    for (const market::ProfileSection& section : card.sections) {
        const QString title =
            QString::fromUtf8(section.title.data(), static_cast<qsizetype>(section.title.size()));
        auto* heading = plain_label(title, figures_);
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        heading->setContentsMargins(0, 10, 0, 2);
        grid->addWidget(heading, grid->rowCount(), 0, 1, 2);
        for (const market::ProfileFigure& figure : section.figures) {
            if (figure.key == "summary")
                add_summary(grid, figure);
            else
                add_figure(grid, figure);
        }
    }
    // Before the stretch that keeps the rows at the top.
    static_cast<QVBoxLayout*>(body_->layout())->insertWidget(3, figures_);
}

void CompanyPanel::add_figure(QGridLayout* grid, const market::ProfileFigure& figure) {
    const int row = grid->rowCount();
    grid->addWidget(new FigureName(name_of(figure), figures_), row, 0);
    const QString text = text_of(figure);
    const auto* url = std::get_if<std::string>(&figure.value);
    QWidget* value = nullptr;
    if (figure.key == "website" && url && market::opens_in_browser(*url)) {
        // A web address opens in the browser; anything else the service calls a website
        // is shown, never opened.
        website_ = new QPushButton(QString::fromStdString(market::clip(figure.text, 48)), figures_);
        website_->setObjectName(QStringLiteral("company_website_btn"));
        website_->setProperty("link", true);
        website_->setFlat(true);
        website_->setCursor(Qt::PointingHandCursor);
        website_->setToolTip(text);
        website_->setAccessibleDescription(QStringLiteral("Opens in the browser"));
        connect(website_, &QPushButton::clicked, this,
                [address = QUrl(QString::fromStdString(*url), QUrl::StrictMode)] {
                    if (address.isValid()) QDesktopServices::openUrl(address);
                });
        value = website_;
    } else {
        auto* label = plain_label(text, figures_);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        value = label;
    }
    value->setProperty("figure", name_of(figure));
    // Read out with its name: "Trailing P/E 38.9".
    value->setAccessibleName(name_of(figure) + QLatin1Char(' ') + text);
    grid->addWidget(value, row, 1);
}

void CompanyPanel::add_summary(QGridLayout* grid, const market::ProfileFigure& figure) {
    grid->addWidget(muted_label(name_of(figure), figures_), grid->rowCount(), 0, 1, 2);
    summary_whole_ = text_of(figure);
    summary_start_ = QString::fromStdString(market::summary_start(figure.text));
    // Plain text to select and copy, reached by Tab; read by its text.
    summary_ = plain_label(QString(), figures_);
    summary_->setObjectName(QStringLiteral("company_summary_lbl"));
    summary_->setAccessibleDescription(QStringLiteral("Business summary"));
    summary_->setProperty("figure", name_of(figure));
    summary_->setWordWrap(true);
    summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    summary_->setFocusPolicy(Qt::StrongFocus);  // the flags alone give it clicks only
    grid->addWidget(summary_, grid->rowCount(), 0, 1, 2);
    if (summary_start_ != summary_whole_) {
        more_ = new QPushButton(figures_);
        more_->setObjectName(QStringLiteral("company_more_btn"));
        more_->setProperty("link", true);
        more_->setFlat(true);
        more_->setCursor(Qt::PointingHandCursor);
        more_->setAccessibleDescription(QStringLiteral("Business summary"));
        connect(more_, &QPushButton::clicked, this,
                [this] { show_whole_summary(summary_->text() != summary_whole_); });
        grid->addWidget(more_, grid->rowCount(), 0, 1, 2, Qt::AlignLeft);
    }
    show_whole_summary(false);
}

void CompanyPanel::show_whole_summary(bool whole) {
    summary_->setText(whole || !more_ ? summary_whole_ : summary_start_);
    if (more_) {
        more_->setText(whole ? QStringLiteral("Less") : QStringLiteral("More"));
        more_->setAccessibleName(whole ? QStringLiteral("Less of the summary")
                                       : QStringLiteral("More of the summary"));
    }
}

QStringList CompanyPanel::figure_lines() const {
    QStringList lines;
    if (!figures_) return lines;
    for (const QWidget* w : figures_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant name = w->property("figure");
        if (!name.isValid()) continue;
        const auto* label = qobject_cast<const QLabel*>(w);
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        lines << name.toString() + QLatin1Char('\t') +
                     (label    ? label->text()
                      : button ? button->text()
                               : QString());
    }
    return lines;
}

}  // namespace financials
