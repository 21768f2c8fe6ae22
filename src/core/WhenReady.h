#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QMetaObject>
#include <QObject>
#include <QPromise>

#include <memory>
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

namespace WhenReadyDetail {
template <typename T, typename Handler> struct Result {
    using type = std::invoke_result_t<Handler&, const T&>;
};
template <typename Handler> struct Result<void, Handler> { using type = std::invoke_result_t<Handler&>; };
} // namespace WhenReadyDetail

// whenReady for a caller that needs what handler returns: the returned future holds handler's result, or is
// cancelled when owner is gone first or future was cancelled (handler is then not called).
template <typename T, typename Handler>
auto whenReadyThen(QObject* owner, QFuture<T> future, Handler handler) {
    using R = typename WhenReadyDetail::Result<T, Handler>::type;
    // Dropping the last copy of the promise unfulfilled cancels its future.
    auto promise = std::make_shared<QPromise<R>>();
    promise->start();
    QFuture<R> result = promise->future();
    whenReady(owner, future, [promise, future, handler = std::move(handler)](const auto&... value) mutable {
        if (future.isCanceled())
            return;
        if constexpr (std::is_void_v<R>)
            handler(value...);
        else
            promise->addResult(handler(value...));
        promise->finish();
    });
    return result;
}
