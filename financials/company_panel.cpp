// SPDX-License-Identifier: GPL-3.0-or-later
#include "financials/company_panel.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "app/constants.h"
#include "app/controls.h"
#include "app/theme.h"
#include "market/text.h"

namespace financials {

// A figure's name, drawn rather than a label: the value's label reads it out with the
// value ("Trailing P/E 38.9"), so a screen reader meets each figure once.
class FigureName final : public QWidget {
public:
    // The fixed horizontal policy keeps the name column at exactly the width that fill gives it.
    FigureName(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    }
    const QString& text() const { return text_; }
    // Measured in this widget's font. fill_card takes the largest of these widths as the shared
    // width of the name column.
    int text_width() const { return fontMetrics().horizontalAdvance(text_); }
    QSize sizeHint() const override { return {text_width(), fontMetrics().height()}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Drawn in the muted colour from the top left, so the name lines up with the top of a value
    // that wraps.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(COLORS.muted);
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignTop, text_);
    }

private:
    QString text_;
};

namespace {

// The panel's own background, which its labels show through, and its links.
QString panel_style() {
    // %1 to %4 are the panel, muted, accent and border colours. Every rule is scoped to
    // #company_body, so the "muted" and "link" properties take effect only inside the panel's
    // body.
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

QPushButton* link_button(QWidget* parent, const QString& name) {
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setProperty("link", true);
    b->setFlat(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Converts using the view's explicit length, since a string_view need not end in a NUL.
QString qt(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// The whole summary as the panel shows it: a text of that length is no business
// summary, and a label would take a noticeable moment to lay a longer one out.
constexpr std::size_t kLongestSummary = 4000;

}  // namespace

// The empty card given at the end leaves the "Fetch a ticker" prompt pending until the panel is
// first shown.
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
    // Without this attribute a plain QWidget would not paint the stylesheet's background-color.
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
    // Holds the headings, figure rows and summary block in display order; fill_card rebuilds it.
    figures_ = new QVBoxLayout;
    figures_->setSpacing(3);
    column->addLayout(figures_);
    // The stretch keeps the content at the top when the card is shorter than the view.
    column->addStretch(1);
    setWidget(body_);
    show_card({});
}

CompanyPanel::~CompanyPanel() = default;

QSize CompanyPanel::sizeHint() const { return {340, 400}; }

// Null until a card has had a summary, and whenever the block is hidden.
QLabel* CompanyPanel::shown_summary() const {
    return summary_block_ && !summary_block_->isHidden() ? summary_ : nullptr;
}

// Non-null only when the website row is shown and its value is the link button rather than the
// plain label.
QPushButton* CompanyPanel::shown_link() const {
    const auto it = rows_.find("website");
    return it != rows_.end() && !it->second.widget->isHidden() && !it->second.link->isHidden()
               ? it->second.link
               : nullptr;
}

// Filling any pending card first lets callers see the current card even while the panel is hidden.
QLabel* CompanyPanel::summary_label() {
    if (waiting_) fill_card();
    return shown_summary();
}

// Null when there is no summary or when the summary fits without "More".
QPushButton* CompanyPanel::more_button() {
    return summary_label() && !more_->isHidden() ? more_ : nullptr;
}

QPushButton* CompanyPanel::website_button() {
    if (waiting_) fill_card();
    return shown_link();
}

// Filling waits while the panel is hidden; showEvent fills it later, so only the last card given
// before showing is laid out.
void CompanyPanel::show_card(CompanyCard card) {
    card_ = std::move(card);
    waiting_ = true;
    if (isVisible()) fill_card();
}

void CompanyPanel::showEvent(QShowEvent* event) {
    if (waiting_) fill_card();
    QScrollArea::showEvent(event);
}

void CompanyPanel::fill_card() {
    waiting_ = false;
    const CompanyCard& card = card_;
    title_->setText(card.title);
    title_->setVisible(!card.empty());
    as_of_->setText(card.as_of);
    as_of_->setVisible(!card.as_of.isEmpty());
    note_->setText(card.empty()
                       ? QStringLiteral("Fetch a ticker on the Prices tab to see its company here.")
                       : card.note);
    note_->setVisible(!note_->text().isEmpty());

    // The names' column as wide as the card's widest name.
    int name_width = 0;
    // This first pass creates the row of every non-summary figure, so the name width is known
    // before any row is filled. For example, "Sector" and "Trailing P/E" give the width of the
    // wider name.
    for (const auto& section : card.sections)
        for (const auto& figure : section.figures)
            if (figure.key != "summary")
                name_width = std::max(name_width, row(figure).name->text_width());
    // Each section adds its heading, then its figures in the order given.
    std::vector<QWidget*> order;
    for (const auto& section : card.sections) {
        order.push_back(heading(section.title));
        for (const auto& figure : section.figures) {
            if (figure.key == "summary") {
                fill_summary(figure);
                order.push_back(summary_block_);
                continue;
            }
            Row& r = row(figure);
            fill(r, figure, name_width);
            order.push_back(r.widget);
        }
    }
    // The rows of the last card stay where this one has the same: companies of a kind
    // have the same figures, and then only their texts change.
    std::vector<QWidget*> shown;
    for (int i = 0; i < figures_->count(); ++i) shown.push_back(figures_->itemAt(i)->widget());
    // The same widgets in the same order need no new layout, because the fill calls above have
    // already updated their texts.
    if (shown == order) return;
    while (QLayoutItem* item = figures_->takeAt(0)) delete item;
    for (QWidget* w : shown)
        if (std::find(order.begin(), order.end(), w) == order.end()) w->hide();
    for (QWidget* w : order) {
        figures_->addWidget(w);
        w->show();
    }
    // Rows are made in the order companies first need them; Tab goes in the panel's.
    if (QPushButton* link = shown_link(); link && shown_summary())
        QWidget::setTabOrder(link, summary_);
    if (shown_summary()) QWidget::setTabOrder(summary_, more_);
}

// Rows are cached by figure key and created hidden, on first need.
CompanyPanel::Row& CompanyPanel::row(const market::ProfileFigure& figure) {
    const auto found = rows_.find(figure.key);
    if (found != rows_.end()) return found->second;
    Row& r = rows_[std::string(figure.key)];
    r.widget = new QWidget(body_);
    r.widget->hide();
    auto* line = new QHBoxLayout(r.widget);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(12);
    r.name = new FigureName(qt(figure.name), r.widget);
    line->addWidget(r.name);
    r.value = plain_label(QString(), r.widget);
    r.value->setWordWrap(true);
    r.value->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    r.value->setProperty("figure", r.name->text());
    line->addWidget(r.value, 1);
    // Only the website row gets a link button beside its label; fill shows one or the other.
    if (figure.key == "website") {
        // A web address opens in the browser; anything else the service calls a website
        // is shown, never opened.
        r.link = link_button(r.widget, QStringLiteral("company_website_btn"));
        r.link->setAccessibleDescription(QStringLiteral("Opens in the browser"));
        r.link->setProperty("figure", r.name->text());
        // The click does nothing unless fill stored a valid address.
        connect(r.link, &QPushButton::clicked, this, [&r] {
            if (r.address.isValid()) QDesktopServices::openUrl(r.address);
        });
        line->addWidget(r.link, 1, Qt::AlignLeft);
    }
    return r;
}

// Headings are cached by title and created hidden, like rows.
QLabel* CompanyPanel::heading(std::string_view title) {
    if (const auto found = headings_.find(title); found != headings_.end()) return found->second;
    QLabel* label = plain_label(qt(title), body_);
    label->hide();
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    label->setContentsMargins(0, 10, 0, 2);
    headings_.emplace(std::string(title), label);
    return label;
}

// The link is shown only when the row has one, the value is a string, and opens_in_browser accepts
// that string; otherwise the text goes to the plain label. The link text is clipped to 48 and the
// full text goes in the tooltip. The address is parsed in strict mode, and an invalid one makes
// the click do nothing.
void CompanyPanel::fill(Row& r, const market::ProfileFigure& figure, int name_width) {
    r.name->setFixedWidth(name_width);
    const QString text = QString::fromStdString(figure.text);
    const auto* url = std::get_if<std::string>(&figure.value);
    const bool opens = r.link && url && market::opens_in_browser(*url);
    QWidget* shown = opens ? static_cast<QWidget*>(r.link) : r.value;
    if (opens) {
        r.link->setText(QString::fromStdString(market::clip(figure.text, 48)));
        r.link->setToolTip(text);
        r.address = QUrl(QString::fromStdString(*url), QUrl::StrictMode);
    } else {
        r.value->setText(text);
    }
    r.value->setVisible(!opens);
    if (r.link) r.link->setVisible(opens);
    // Read out with its name: "Trailing P/E 38.9".
    shown->setAccessibleName(r.name->text() + QLatin1Char(' ') + text);
}

// The block is built once, and its name comes from the first summary figure seen.
void CompanyPanel::fill_summary(const market::ProfileFigure& figure) {
    if (!summary_block_) {
        summary_block_ = new QWidget(body_);
        summary_block_->hide();
        auto* column = new QVBoxLayout(summary_block_);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(2);
        column->addWidget(new FigureName(qt(figure.name), summary_block_));
        // Plain text to select and copy, reached by Tab; read by its text.
        summary_ = plain_label(QString(), summary_block_);
        summary_->setObjectName(QStringLiteral("company_summary_lbl"));
        summary_->setAccessibleDescription(qt(figure.name));
        summary_->setProperty("figure", qt(figure.name));
        summary_->setWordWrap(true);
        summary_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        summary_->setFocusPolicy(Qt::StrongFocus);  // the flags alone give it clicks only
        column->addWidget(summary_);
        more_ = link_button(summary_block_, QStringLiteral("company_more_btn"));
        more_->setAccessibleDescription(qt(figure.name));
        connect(more_, &QPushButton::clicked, this,
                [this] { show_whole_summary(summary_->text() != summary_whole_); });
        column->addWidget(more_, 0, Qt::AlignLeft);
    }
    // Texts over 4000 are cut there by summary_start; the short form uses summary_start's default.
    // "More" is shown only when the two forms differ.
    const std::string whole = figure.text.size() > kLongestSummary
                                  ? market::summary_start(figure.text, kLongestSummary)
                                  : figure.text;
    summary_whole_ = QString::fromStdString(whole);
    summary_start_ = QString::fromStdString(market::summary_start(figure.text));
    more_->setVisible(summary_start_ != summary_whole_);
    show_whole_summary(false);
}

void CompanyPanel::show_whole_summary(bool whole) {
    // With "More" hidden the two forms are equal, so the whole text is always shown.
    whole = whole || more_->isHidden();
    summary_->setText(whole ? summary_whole_ : summary_start_);
    more_->setText(whole ? QStringLiteral("Less") : QStringLiteral("More"));
    more_->setAccessibleName(whole ? QStringLiteral("Less of the summary")
                                   : QStringLiteral("More of the summary"));
}

// Gives one tab-separated "name, text" line per figure in layout order, using the link's text when
// the link is shown; headings match no row and produce no line.
QStringList CompanyPanel::figure_lines() {
    if (waiting_) fill_card();
    QStringList lines;
    for (int i = 0; i < figures_->count(); ++i) {
        const QWidget* w = figures_->itemAt(i)->widget();
        if (w == summary_block_) {
            lines << summary_->property("figure").toString() + QLatin1Char('\t') + summary_->text();
            continue;
        }
        for (const auto& [key, r] : rows_)
            if (r.widget == w)
                lines << r.name->text() + QLatin1Char('\t') +
                             (r.link && !r.link->isHidden() ? r.link->text() : r.value->text());
    }
    return lines;
}

}  // namespace financials
