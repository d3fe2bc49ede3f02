// SPDX-License-Identifier: MIT
#pragma once

#include <QCoreApplication>
#include <QMetaObject>

#include <coroutine>
#include <deque>
#include <memory>

/**
 * A serialising context for coroutines on the interface thread: turns are
 * given one at a time, in the order they were asked for. A coroutine holds
 * its Turn for as long as its work must not overlap another's; dropping the
 * Turn hands it to the next waiter, which resumes from the event loop rather
 * than inside the code that dropped it.
 *
 *     auto waitTurn = turns.next(); // a named awaiter: GCC 12 mishandles temporaries inside co_await
 *     const SerialTurns::Turn turn = co_await waitTurn;
 */
class SerialTurns
{
    struct State {
        bool held = false;
        std::deque<std::coroutine_handle<>> waiting;
    };

public:
    class Turn
    {
    public:
        Turn() = default;
        explicit Turn(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        Turn(Turn &&other) noexcept = default;
        Turn &operator=(Turn &&other) noexcept
        {
            if (this != &other) {
                release();
                m_state = std::move(other.m_state);
            }
            return *this;
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;
        ~Turn() { release(); }

    private:
        void release()
        {
            const std::shared_ptr<State> state = std::move(m_state);
            if (!state)
                return;
            if (state->waiting.empty()) {
                state->held = false;
                return;
            }
            // The turn passes straight to the next waiter (it stays held), so
            // nobody asking in between can slip ahead of the queue.
            const std::coroutine_handle<> next = state->waiting.front();
            state->waiting.pop_front();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [next] { next.resume(); }, Qt::QueuedConnection);
        }

        std::shared_ptr<State> m_state;
    };

    class Awaiter
    {
    public:
        explicit Awaiter(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        bool await_ready()
        {
            if (m_state->held)
                return false;
            m_state->held = true;
            return true;
        }
        void await_suspend(std::coroutine_handle<> waiter) { m_state->waiting.push_back(waiter); }
        Turn await_resume() { return Turn(m_state); }

    private:
        std::shared_ptr<State> m_state;
    };

    /** Awaits the next turn. The state is shared, so a Turn may outlive this object. */
    Awaiter next() { return Awaiter(m_state); }
    bool busy() const { return m_state->held; }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
