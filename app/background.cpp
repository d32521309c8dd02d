#include "app/background.h"

namespace background {

QObject* ui_dispatcher() {
    // Deliberately never deleted: background threads may post to it until the
    // process ends, after any window (and even the application object) is gone.
    static QObject* dispatcher = [] {
        auto* o = new QObject;
        o->moveToThread(qApp->thread());
        return o;
    }();
    return dispatcher;
}

}  // namespace background
