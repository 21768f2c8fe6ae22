#pragma once

#include <QEventLoop>
#include <QFuture>
#include <QFutureWatcher>
#include <QTimer>

#include <stdexcept>
#include <type_traits>

// Runs the event loop (so the fake server can answer) until the future is done; fails the test when it
// never finishes.
template <typename T> T waitFor(const QFuture<T>& future, int timeoutMs = 10000) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<T> watcher;
        QObject::connect(&watcher, &QFutureWatcher<T>::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished())
            loop.exec();
    }
    if (!future.isFinished() || future.isCanceled())
        throw std::runtime_error("the future did not finish with a result");
    if constexpr (!std::is_void_v<T>)
        return future.result();
}
