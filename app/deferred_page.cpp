// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/deferred_page.h"

#include <QEvent>
#include <QLayout>
#include <QWidget>

#include "app/event_hook.h"

void DeferredPage::set_builder(QWidget* page, std::function<void()> build) {
    page_ = page;
    build_ = std::move(build);
    EventHook::install(page, page, [this](QObject*, QEvent* e) {
        if (e->type() == QEvent::Show) this->build();
        return false;
    });
}

void DeferredPage::build() {
    if (built_ || !build_) return;
    built_ = true;  // first: the builder itself reads the fields it sets
    // Built as the page appears: its parts are made while it is hidden again for a
    // moment, so that they are laid out and shown with it, as parts made before it
    // first appeared are, and its first frame is whole.
    const bool showing = page_->isVisible();
    if (showing) page_->hide();
    build_();
    if (showing) page_->show();
}
