#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>

#include <type_traits>

// Calls handler on owner's thread once the future is ready, unless owner is gone by then. QFuture::then with
// a context object asserts when the context dies before the result arrives; here the result is simply
// dropped, because the watcher is owner's child.
template <typename T, typename Handler> void whenReady(QObject* owner, QFuture<T> future, Handler handler) {
    QMetaObject::invokeMethod(
        owner, [owner, future = std::move(future), handler = std::move(handler)]() mutable {
            auto* watcher = new QFutureWatcher<T>(owner);
            QObject::connect(watcher, &QFutureWatcherBase::finished, owner,
                             [watcher, handler = std::move(handler)]() mutable {
                                 watcher->deleteLater();
                                 if constexpr (std::is_void_v<T>) {
                                     handler();
                                 } else {
                                     if (watcher->future().resultCount() == 0)
                                         return; // cancelled: there is nothing to hand on
                                     handler(watcher->result());
                                 }
                             });
            watcher->setFuture(future);
        });
}
