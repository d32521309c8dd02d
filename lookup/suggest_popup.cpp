// SPDX-License-Identifier: GPL-3.0-or-later
// The type-ahead pop-up under the Company field, and under the chart's Compare with
// field: the pause before a search, the borderless list of hits, keyboard and mouse
// navigation, and the pick. One pop-up serves the field last typed in.

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "app/constants.h"
#include "app/event_hook.h"
#include "app/finance_app.h"
#include "app/theme.h"
#include "lookup/search_results.h"

namespace {

void assert_ui_thread() { Q_ASSERT(QThread::currentThread() == qApp->thread()); }

// Rows of the theme's height, so that the pop-up's row-by-row sizing shows exactly
// its rows, and a dotted box around the active (current) row whether or not the
// list has the focus: after Down the user must see where Up/Down will move from.
class ActiveRowDelegate final : public RowDelegate {
public:
    using RowDelegate::RowDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem opt(option);
        opt.state &= ~QStyle::State_HasFocus;  // the style's own focus frame would double ours
        RowDelegate::paint(painter, opt, index);
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        if (!view || view->currentIndex() != index) return;
        painter->save();
        painter->setPen(QPen(COLORS.text, 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(option.rect).adjusted(0.5, 0.5, -0.5, -0.5));
        painter->restore();
    }
};

// The pop-up's window. Shown without activation, it leaves the keyboard in the
// Company field; but some platforms activate every window they map whatever
// WA_ShowWithoutActivating says, so an activation the program did not ask for
// is handed straight back to the main window, which still knows its focus field.
class SuggestWindow final : public QWidget {
public:
    explicit SuggestWindow(QWidget* owner)
        : QWidget(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
        setAttribute(Qt::WA_ShowWithoutActivating);
    }

    // Down in the Company field, or a press on a row: the list is to get the keyboard.
    void give_focus_to(QWidget* w) {
        focus_wanted_ = true;
        activateWindow();
        w->setFocus(Qt::OtherFocusReason);
    }

protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
            focus_wanted_ = false;
        } else if (e->type() == QEvent::WindowActivate && !focus_wanted_ && parentWidget()) {
            parentWidget()->activateWindow();
        }
        return QWidget::event(e);
    }

private:
    bool focus_wanted_ = false;
};

// Asks for eight rows; the pop-up overrides the size whenever it is shown.
class SuggestList final : public QListWidget {
public:
    using QListWidget::QListWidget;
    QSize sizeHint() const override {
        const int frame = 2 * frameWidth();
        return {QListWidget::sizeHint().width(), 8 * kRowHeight + frame};
    }
};

QString suggest_stylesheet() {
    return QStringLiteral(R"(
QListWidget#suggest_list {
    background-color: %1; color: %2; border: 1px solid %3; outline: 0px;
}
QListWidget#suggest_list:focus { border-color: %4; }
QListWidget#suggest_list::item { padding: 0px 4px; border: 0px; }
QListWidget#suggest_list::item:selected { background-color: %4; color: %2; }
)")
        .arg(COLORS.panel.name(), COLORS.text.name(), COLORS.border.name(), COLORS.accent.name());
}

bool is_key_press(QEvent* ev, Qt::Key key) {
    return ev->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(ev)->key() == key;
}

// The lowest selected row, or -1 when nothing is selected.
int lowest_selected_row(const QListWidget* list) {
    int lowest = -1;
    for (const QModelIndex& i : list->selectionModel()->selectedRows())
        if (lowest < 0 || i.row() < lowest) lowest = i.row();
    return lowest;
}

// The list lives in its own top-level window, which must be active for the list
// to hold the keyboard focus.
void focus_list(QWidget* win, QListWidget* list) {
    if (auto* popup = dynamic_cast<SuggestWindow*>(win)) popup->give_focus_to(list);
}

}  // namespace

void FinanceApp::_install_type_ahead(QLineEdit* field) {
    if (!suggest_field) suggest_field = field;
    EventHook::install(field, this, [this, field](QObject*, QEvent* ev) {
        if (ev->type() == QEvent::KeyRelease) {
            auto* ke = static_cast<QKeyEvent*>(ev);
            // Return (a pick) or Escape in the list hides the pop-up while the key is
            // still down, and the keyboard is back in the field for the release. That
            // release belongs to the list's keystroke, not to typing: it must not
            // search again for the name just picked, nor bring back what Escape hid.
            const auto in_list =
                std::find(_keys_down_in_list.begin(), _keys_down_in_list.end(), ke->key());
            if (in_list != _keys_down_in_list.end()) {
                if (!ke->isAutoRepeat()) _keys_down_in_list.erase(in_list);
                return false;
            }
            _on_type_ahead(field);
            return false;
        }
        if (is_key_press(ev, Qt::Key_Down)) {
            suggest_field = field;
            return _entry_down_to_suggest(static_cast<QKeyEvent*>(ev));
        }
        // Only the list under this field is its to pick from.
        if (is_key_press(ev, Qt::Key_Return))
            return suggest_field == field && _entry_accept_first(static_cast<QKeyEvent*>(ev));
        return false;
    });
}

void FinanceApp::_on_type_ahead(QLineEdit* field) {
    assert_ui_thread();
    suggest_field = field;
    const QString query = lookup::search_query(field->text());
    if (query.isNull()) {
        // A search that an earlier key release scheduled still runs and may show
        // its hits; only new ones wait for three characters.
        _hide_suggestions();
        return;
    }
    if (!_type_after_id) {
        _type_after_id = new QTimer(this);
        _type_after_id->setObjectName(QStringLiteral("type_after_timer"));
        _type_after_id->setSingleShot(true);
        _type_after_id->setInterval(lookup::kTypePauseMs);
    }
    // The search uses the text of this key release, not whatever the field holds
    // when the pause ends.
    _type_after_id->stop();
    QObject::disconnect(_type_after_id, &QTimer::timeout, nullptr, nullptr);
    connect(_type_after_id, &QTimer::timeout, this, [this, query] { _do_company_search(query); });
    _type_after_id->start();
}

void FinanceApp::_build_suggest_popup() {
    // Owned by the main window; a tool window that is shown without activation
    // keeps the keyboard in the Company field while the user types on.
    suggest_win = new SuggestWindow(this);
    suggest_win->setObjectName(QStringLiteral("suggest_win"));
    suggest_win->setStyleSheet(suggest_stylesheet());

    suggest_list = new SuggestList(suggest_win);
    suggest_list->setObjectName(QStringLiteral("suggest_list"));
    suggest_list->setAccessibleName(QStringLiteral("Company suggestions"));
    suggest_list->setItemDelegate(new ActiveRowDelegate(suggest_list));
    suggest_list->setSelectionMode(QAbstractItemView::SingleSelection);
    suggest_list->setUniformItemSizes(true);
    suggest_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    suggest_list->setMinimumSize(0, 0);  // one hit needs a 28 px pop-up

    auto* layout = new QVBoxLayout(suggest_win);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->addWidget(suggest_list);

    EventHook::install(suggest_list, suggest_win, [this](QObject*, QEvent* ev) {
        if (ev->type() == QEvent::KeyPress || ev->type() == QEvent::KeyRelease) {
            const int key = static_cast<QKeyEvent*>(ev)->key();
            std::erase(_keys_down_in_list, key);
            if (ev->type() == QEvent::KeyPress) _keys_down_in_list.push_back(key);
        }
        if (is_key_press(ev, Qt::Key_Up) || is_key_press(ev, Qt::Key_Down))
            return _listbox_updown(static_cast<QKeyEvent*>(ev));
        if (is_key_press(ev, Qt::Key_Return))
            _on_suggestion_pick();
        else if (is_key_press(ev, Qt::Key_Escape))
            _hide_suggestions();
        return false;
    });
    // Mouse events land on the viewport, not on the list itself. A press on a
    // row gives the list the keyboard, as a click into any list does.
    EventHook::install(suggest_list->viewport(), suggest_win, [this](QObject*, QEvent* ev) {
        if (ev->type() != QEvent::MouseButtonPress && ev->type() != QEvent::MouseButtonDblClick)
            return false;
        if (static_cast<QMouseEvent*>(ev)->button() != Qt::LeftButton) return false;
        if (ev->type() == QEvent::MouseButtonPress)
            focus_list(suggest_win, suggest_list);
        else
            _on_suggestion_pick();  // the row that the first click selected
        return false;
    });
}

void FinanceApp::_show_suggestions_popup() {
    assert_ui_thread();
    if (!suggest_win) _build_suggest_popup();

    suggest_list->clear();
    for (const auto& hit : search_results) suggest_list->addItem(lookup::suggestion_row_text(hit));
    // A field closed while its search ran gets no list.
    if (search_results.empty() || !suggest_field || suggest_field->isHidden()) {
        _hide_suggestions();
        return;
    }

    // The field's place on screen is only current once pending layouts have run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint field = suggest_field->mapToGlobal(QPoint(0, 0));
    // As wide as the Company field at least, for the names; a narrower field's list
    // keeps its right edge.
    const int width = std::max(suggest_field->width(), company_entry->width());
    suggest_win->setGeometry(field.x() + suggest_field->width() - width,
                             field.y() + suggest_field->height(), width,
                             lookup::popup_height(static_cast<int>(search_results.size())));
    suggest_win->show();

    suggest_list->clearSelection();
    suggest_list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
}

void FinanceApp::_hide_suggestions() {
    if (!suggest_win) return;
    // When the list held the keyboard (after Down), it goes back to the field; left to
    // itself the main window would give it to the first control in its chain.
    const bool list_had_keyboard = suggest_list && suggest_list->hasFocus();
    suggest_win->hide();
    if (list_had_keyboard && suggest_field) {
        activateWindow();
        suggest_field->setFocus(Qt::OtherFocusReason);
    }
}

bool FinanceApp::_suggest_visible() const {
    return suggest_win && suggest_win->isVisible() && !suggest_win->isMinimized();
}

bool FinanceApp::_entry_down_to_suggest(QKeyEvent*) {
    assert_ui_thread();
    if (_suggest_visible()) {
        focus_list(suggest_win, suggest_list);
        return true;
    }
    const QString query = lookup::search_query(suggest_field->text());
    if (query.isNull()) return false;
    _do_company_search(query);
    // Moves the focus whether or not this search has finished by then; each Down
    // has its own timer, deleted once it fired.
    auto* timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("suggest_focus_timer"));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, [this, timer] {
        if (suggest_win && suggest_list) focus_list(suggest_win, suggest_list);
        timer->deleteLater();
    });
    timer->start(lookup::kFocusListMs);
    return true;
}

bool FinanceApp::_entry_accept_first(QKeyEvent*) {
    assert_ui_thread();
    if (!_suggest_visible() || suggest_list->count() == 0) return false;
    suggest_list->setCurrentRow(0, QItemSelectionModel::ClearAndSelect);
    _on_suggestion_pick();
    return true;
}

bool FinanceApp::_listbox_updown(QKeyEvent* event) {
    assert_ui_thread();
    const int rows = suggest_list ? suggest_list->count() : 0;
    if (rows == 0 || !event) return true;
    const int current = std::max(0, lowest_selected_row(suggest_list));
    const int step = event->key() == Qt::Key_Up ? -1 : 1;
    suggest_list->clearSelection();
    suggest_list->setCurrentRow(lookup::wrap_row(current, rows, step),
                                QItemSelectionModel::ClearAndSelect);
    return true;
}

void FinanceApp::_maybe_close_suggest(const QPoint& global_pos) {
    if (!suggest_win) return;
    const bool in_field = suggest_field && lookup::covers(suggest_field->mapToGlobal(QPoint(0, 0)),
                                                          suggest_field->size(), global_pos);
    const bool in_popup =
        lookup::covers(suggest_win->mapToGlobal(QPoint(0, 0)), suggest_win->size(), global_pos);
    if (!in_field && !in_popup) _hide_suggestions();
}

void FinanceApp::_on_suggestion_pick() {
    assert_ui_thread();
    if (!suggest_list) return;
    const int row = lowest_selected_row(suggest_list);
    if (row < 0 || static_cast<std::size_t>(row) >= search_results.size()) return;

    const lookup::PickTexts texts =
        lookup::pick_texts(search_results[static_cast<std::size_t>(row)]);
    if (suggest_field == compare_entry) {
        // The symbol picked is compared at once, as if typed and entered.
        compare_entry->setText(texts.ticker);
        _hide_suggestions();
        _on_compare_entered();
        return;
    }
    ticker_var.set(texts.ticker);
    // A programmatic text change is no key release, so this starts no search.
    company_var.set(texts.company);
    if (sel_company_lbl) sel_company_lbl->setText(texts.label);
    _hide_suggestions();
}
