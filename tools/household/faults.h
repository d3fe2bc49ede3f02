// SPDX-License-Identifier: MIT
#pragma once

// Faults a test injects into the household's answers, path by path.
//
// A failure answers with its status instead of serving the request (nothing
// is stored). A malformed answer replaces the answer of a request that was
// served, as a computer that did the work but wrote its answer wrong. A delay
// holds the answer back; a silent path accepts the request and never answers
// it (nor serves it). A held path keeps its requests waiting until a test
// releases it, then answers them as usual; a hold may also name query items
// ("q" = "garden"), and then keeps only the requests whose query has them, so
// that of two overlapping searches one answers and the other waits. Each rule
// applies to every request of its path until reset, or only to the next
// `times` of them.

#include "httpmessage.h"

#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>

class Faults
{
public:
    /** How one request is to be answered. */
    struct Plan {
        bool silent = false;
        bool held = false; // answered once released
        int delayMs = 0;
        std::optional<HttpResponse> failure;   // answered instead of serving
        std::optional<HttpResponse> malformed; // replaces the served answer
    };

    /** path: exact, or a prefix ending in "*"; an empty path matches every path. times < 0: until reset. */
    void fail(const QString &path, int status, const QString &error, int times = -1);
    void delay(const QString &path, int ms, int times = -1);
    void malformed(const QString &path, const QByteArray &body, int status = 200, int times = -1);
    void silence(const QString &path, int times = -1);
    /** Query items (decoded name and value) a held request must all carry; none holds every request to the path. */
    using QueryItems = QList<QPair<QString, QString>>;
    void hold(const QString &path, int times = -1, const QueryItems &query = {});
    /** A held request's answer, given when its path (and query) is released. */
    void park(const QString &path, const QueryItems &query, std::function<void()> answer);
    /**
     * Ends the holds on path (all of them for an empty path; with query items,
     * only the hold that names the same) and hands back the answers parked
     * under them whose query has those items, in the order they came; the
     * caller gives them. How many requests wait is parkedCount.
     */
    [[nodiscard]] QList<std::function<void()>> release(const QString &path, const QueryItems &query = {});
    qsizetype parkedCount() const { return m_parked.size(); }
    /** Ends every rule; the answers still parked are handed back to be given. */
    [[nodiscard]] QList<std::function<void()>> reset();

    /** The plan for a request to path with its query; counts the request against each rule it uses. */
    Plan planFor(const QString &path, const QueryItems &query = {});

    /** Rules written on the command line ("PATH=STATUS[:error]", "PATH=MS", "PATH=BODY"); the error text when unreadable. */
    std::optional<QString> failFromText(const QString &written);
    std::optional<QString> delayFromText(const QString &written);
    std::optional<QString> malformedFromText(const QString &written);

private:
    enum class Kind { Fail, Delay, Malformed, Silent, Hold };
    struct Rule {
        Kind kind;
        QString path;
        int remaining; // < 0: until reset
        int status = 200;
        int ms = 0;
        QByteArray body;
        QueryItems query; // a hold's: items the request's query must carry
    };

    /** The newest live rule of a kind for the path and query, counted as used. */
    const Rule *take(Kind kind, const QString &path, const QueryItems &query);

    struct Parked {
        QString path;
        QueryItems query;
        std::function<void()> answer;
    };

    QList<Rule> m_rules;
    QList<Parked> m_parked;
};
