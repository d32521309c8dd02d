// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A page of the notebook built when it is first shown, or when the program (or a test,
// or automation) first reaches one of its widgets, whichever comes first: a page the
// user has not opened costs the window's first frame nothing. The page's fields are
// PageField and PageVar members of the window; they read like the widget pointers and
// texts they hold, and reading one builds the page.

#include <QString>
#include <functional>

#include "app/text_var.h"

class QWidget;

class DeferredPage {
public:
    // `build` fills `page` and sets the fields; it runs once, on the first show of
    // `page` or the first read of a field.
    void set_builder(QWidget* page, std::function<void()> build);
    void build();

private:
    QWidget* page_ = nullptr;
    std::function<void()> build_;
    bool built_ = false;
};

// A widget of a DeferredPage.
template <class W>
class PageField {
public:
    explicit PageField(DeferredPage& page) : page_(page) {}
    PageField(const PageField&) = delete;
    PageField& operator=(const PageField&) = delete;

    // The builder sets the field; this builds nothing.
    PageField& operator=(W* widget) {
        widget_ = widget;
        return *this;
    }
    W* get() const {
        page_.build();
        return widget_;
    }
    operator W*() const { return get(); }
    W* operator->() const { return get(); }

private:
    DeferredPage& page_;
    W* widget_ = nullptr;
};

// A TextVar of a DeferredPage.
class PageVar {
public:
    explicit PageVar(DeferredPage& page) : page_(page) {}
    PageVar(const PageVar&) = delete;
    PageVar& operator=(const PageVar&) = delete;

    // The builder binds the field; this builds nothing.
    PageVar& operator=(const TextVar& var) {
        var_ = var;
        return *this;
    }
    QString get() const {
        page_.build();
        return var_.get();
    }
    void set(const QString& text) const {
        page_.build();
        var_.set(text);
    }
    QWidget* widget() const {
        page_.build();
        return var_.widget();
    }

private:
    DeferredPage& page_;
    TextVar var_;
};
