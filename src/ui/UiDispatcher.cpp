#include "ui/UiDispatcher.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace lodestar {

void TUiDispatcher::Post(std::function<void()> AWork) {
    // Queued calls to one receiver are delivered in the order they were posted, whatever thread
    // posted them: they share the receiver thread's one event queue.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(AWork), Qt::QueuedConnection);
}

}  // namespace lodestar
