// SPDX-License-Identifier: GPL-3.0-or-later
// The shell of the main window: construction, header, notebook, status line,
// busy state and error report.

#include "app/finance_app.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include "app/background.h"
#include "app/constants.h"
#include "app/controls.h"
#include "app/event_hook.h"
#include "app/logo.h"
#include "app/resources.h"
#include "app/theme.h"
#include "market/text.h"

namespace {

// The drawn logo, used when assets/logo.png is missing or unreadable.
class LogoCanvas final : public QWidget {
public:
    explicit LogoCanvas(QWidget* parent) : QWidget(parent) {
        setFixedSize(28, 28);
        setObjectName(QStringLiteral("fallback_logo"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paint_logo(p);
    }
};

}  // namespace

FinanceApp::FinanceApp(std::shared_ptr<market::MarketData> client, std::unique_ptr<Dialogs> dialogs,
                       QWidget* parent)
    : QMainWindow(parent), client_(std::move(client)), dialogs_(std::move(dialogs)) {
    // The header logo is read and resampled on another core while the theme and the
    // rest of the window are set up; the header waits for it. 28 x 28 on screen; on a
    // high-density screen the image is resampled to its physical pixels so that it
    // stays sharp. (Where no thread can be started, the header reads it itself.)
    const QString logo_path = resource_path(QStringLiteral("assets/logo.png"));
    if (QFileInfo::exists(logo_path)) {
        const int side = qRound(28 * qApp->devicePixelRatio());
        logo_reading_ =
            std::async([logo_path, side] { return read_image(logo_path, QSize(side, side)); });
    }

    setWindowTitle(APP_TITLE);
    resize(1200, 780);
    setMinimumSize(1000, 660);
    style_ttk(this);

    // Window icon: the .ico when present, else the PNG as the default icon of every
    // window; any failure leaves the toolkit's default icon.
    try {
        const QString ico = resource_path(QStringLiteral("assets/app_icon.ico"));
        const QString png = resource_path(QStringLiteral("assets/logo.png"));
        if (QFileInfo::exists(ico)) {
            const QIcon icon = icon_on_demand(ico);
            if (!icon.isNull()) setWindowIcon(icon);
        } else if (QFileInfo::exists(png)) {
            const QIcon icon(load_image_for_tk(png));
            QApplication::setWindowIcon(icon);
            setWindowIcon(icon);
        }
    } catch (...) {
        // An icon is cosmetic: the window opens with the toolkit's default one.
    }

    _build_ui();

    // A request that finds the service busy waits on a thread of the client's; the
    // status line says for how long, in its turn among the results posted. Only while
    // an action the user started is under way, which says its own outcome when done:
    // the quiet refresh of the Year list would leave the text standing after it.
    client_->on_busy([window = QPointer<FinanceApp>(this)](std::chrono::milliseconds wait) {
        background::post_to_ui(
            [window, text = QString::fromStdString(market::busy_wait_text(wait))] {
                if (window && !window->fetch_btn->isEnabled()) window->status_var.set(text);
            });
    });
}

FinanceApp::~FinanceApp() {
    // Nothing the window asked for is waited for any longer, a busy service's wait
    // included: its results would have nowhere to go.
    client_->on_busy({});
    client_->shut_down();
    // ~QWidget closes the window and moves the keyboard focus, sending events to the
    // hooks while this object is no longer a FinanceApp; they must be gone by then.
    EventHook::remove_all(this);
}

void FinanceApp::paintEvent(QPaintEvent* event) {
    QMainWindow::paintEvent(event);
    // Once the first frame is on the screen, while the user reads it and starts typing,
    // the client opens its connections and sets up its session: queued, so that none
    // of it competes with that frame. Silent: no status, no busy state; it never holds
    // the program open.
    if (!std::exchange(warm_up_started_, true))
        QMetaObject::invokeMethod(
            this, [this] { client().warm_up(); }, Qt::QueuedConnection);
}

void FinanceApp::_build_ui() {
    auto* central = new QWidget(this);
    auto* root = new QVBoxLayout(central);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    setCentralWidget(central);
    root->addWidget(_build_header(central));

    // Notebook with its two pages.
    notebook = new QTabWidget(central);
    notebook->setObjectName(QStringLiteral("notebook"));
    notebook->setAccessibleName(QStringLiteral("Pages"));
    auto* nb_wrap = new QVBoxLayout;
    nb_wrap->setContentsMargins(10, 10, 10, 10);
    nb_wrap->addWidget(notebook);
    root->addLayout(nb_wrap, 1);
    const auto page = [this](const QString& name, const QString& title) {
        auto* p = new QWidget;
        p->setObjectName(name);
        p->setProperty("panel", true);
        p->setAttribute(Qt::WA_StyledBackground, true);
        notebook->addTab(p, title);
        return p;
    };
    price_tab = page(QStringLiteral("price_tab"), QStringLiteral("Prices"));
    _build_prices_tab(price_tab);
    fin_tab = page(QStringLiteral("fin_tab"), QStringLiteral("Financials"));
    fin_page.set_builder(fin_tab, [this] { _build_financials_tab(fin_tab); });

    // Status line. No accessible name: a screen reader then reads the label's text,
    // the status itself; what the label is goes into its description.
    status_lbl = plain_label(QString(), central);
    status_lbl->setObjectName(QStringLiteral("status_lbl"));
    status_lbl->setAccessibleDescription(QStringLiteral("Status"));
    status_lbl->setContentsMargins(6, 6, 6, 6);
    root->addWidget(status_lbl);
    status_var = TextVar::bind(status_lbl);
    status_var.set(QStringLiteral("Ready"));

    // A left-button press anywhere in the application may close the pop-up. The
    // hook only watches: it never consumes the press. Presses are taken where they
    // reach a top-level QWindow, which sees each press exactly once before Qt hands
    // it to the widget under the pointer (and maybe on to its parents).
    EventHook::install(qApp, this, [this](QObject* watched, QEvent* ev) {
        if (ev->type() == QEvent::MouseButtonPress && watched->isWindowType()) {
            auto* me = static_cast<QMouseEvent*>(ev);
            if (me->button() == Qt::LeftButton)
                _maybe_close_suggest(me->globalPosition().toPoint());
        }
        return false;
    });
}

QWidget* FinanceApp::_build_header(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("header"));
    header->setProperty("panel", true);
    header->setAttribute(Qt::WA_StyledBackground, true);
    auto* hl = new QHBoxLayout(header);
    hl->setContentsMargins(14, 14, 14, 14);
    hl->setSpacing(0);

    bool logo_done = false;
    if (logo_reading_.valid()) {
        try {
            logo_img = QPixmap::fromImage(logo_reading_.get());
            logo_img.setDevicePixelRatio(qApp->devicePixelRatio());
            logo_label = new QLabel(header);
            logo_label->setObjectName(QStringLiteral("logo_label"));
            logo_label->setPixmap(logo_img);
            logo_label->setStyleSheet(
                QStringLiteral("background-color: %1; border: 0px;").arg(COLORS.panel.name()));
            logo_label->setFixedSize(28, 28);
            hl->addWidget(logo_label);
            logo_done = true;
        } catch (...) {
            // An unreadable image: the drawn logo below stands in, silently.
            delete logo_label;
            logo_label = nullptr;
            logo_img = QPixmap();
        }
    }
    if (!logo_done) _fallback_logo(header);
    hl->addSpacing(10);

    auto* title = new QLabel(QStringLiteral("Quorvane"), header);
    title->setObjectName(QStringLiteral("title_lbl"));
    QFont tf(ui_font_family(), 16);
    tf.setBold(true);
    title->setFont(tf);
    hl->addWidget(title);
    hl->addSpacing(10);
    auto* subtitle = new QLabel(QStringLiteral("Real-time stock market data"), header);
    subtitle->setObjectName(QStringLiteral("subtitle_lbl"));
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(COLORS.muted.name()));
    hl->addWidget(subtitle);
    hl->addStretch(1);
    return header;
}

void FinanceApp::_fallback_logo(QWidget* parent) {
    fallback_logo = new LogoCanvas(parent);
    if (auto* layout = qobject_cast<QBoxLayout*>(parent->layout()))
        layout->addWidget(fallback_logo);
}

void FinanceApp::_set_busy(bool busy, const QString& text) {
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
    // Disabling the button that has the keyboard sends the keyboard on to the next
    // control; once the work is done it comes back, unless the user has put it
    // somewhere else meanwhile.
    // This window's own focus widget: the application's is none while another
    // program is in front.
    QWidget* had_focus = focusWidget();
    for (QPushButton* b : std::initializer_list<QPushButton*>{fetch_btn, save_btn, clear_btn,
                                                              load_fin_btn, save_fin_btn})
        if (b) b->setEnabled(!busy);
    if (busy && had_focus && !had_focus->isEnabled()) {
        _focus_before_busy = had_focus;
        _focus_during_busy = focusWidget();
    } else if (!busy) {
        if (_focus_before_busy && _focus_before_busy->isEnabled() &&
            focusWidget() == _focus_during_busy)
            _focus_before_busy->setFocus(Qt::OtherFocusReason);
        _focus_before_busy = nullptr;
        _focus_during_busy = nullptr;
    }
    if (!text.isNull()) status_var.set(text);
}

void FinanceApp::_on_error(const QString& msg, const QString& details) {
    _set_busy(false, QStringLiteral("Error"));
    dialogs().error(this, QStringLiteral("Error"), msg, details);
}

QString FinanceApp::_ticker_or_warn(const QString& missing) {
    const QString ticker = ticker_var.get().trimmed().toUpper();
    if (ticker.isEmpty()) dialogs().warning(this, QStringLiteral("Missing ticker"), missing);
    return ticker;
}
