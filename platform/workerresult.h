// SPDX-License-Identifier: MIT
#pragma once

// Awaiting a worker's result by moving it out of its future. Awaiting a
// QFuture directly copies the result and leaves the future's own copy to be
// freed wherever the future ends, on the interface thread; and a result
// shared with that copy is copied again (all its rows) as soon as it is
// changed. A copy of tens of thousands of rows costs frames either way.

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <coroutine>

template<typename T>
class WorkerResult
{
public:
    explicit WorkerResult(QFuture<T> future) : m_future(std::move(future)) {}

    bool await_ready() const { return m_future.isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto *watcher = new QFutureWatcher<T>();
        QObject::connect(watcher, &QFutureWatcherBase::finished, [watcher, waiting] {
            watcher->deleteLater();
            waiting.resume();
        });
        watcher->setFuture(m_future);
    }
    T await_resume() { return m_future.takeResult(); }

private:
    QFuture<T> m_future;
};

/** `co_await workerResult(QtConcurrent::run(...))`: the result, moved out of its future. */
template<typename T>
WorkerResult<T> workerResult(QFuture<T> future)
{
    return WorkerResult<T>(std::move(future));
}
