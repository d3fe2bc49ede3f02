// SPDX-License-Identifier: MIT
#include "faults.h"

#include <QJsonObject>

#include <algorithm>

namespace {

bool matches(const QString &pattern, const QString &path)
{
    if (pattern.isEmpty())
        return true;
    if (pattern.endsWith(u'*'))
        return path.startsWith(QStringView(pattern).chopped(1));
    return pattern == path;
}

/** Whether every wanted item is among the request's query items. */
bool carries(const Faults::QueryItems &query, const Faults::QueryItems &wanted)
{
    // Each wanted item is compared as a whole name and value pair. An empty wanted list passes, so
    // a rule without query items applies to every request of its path.
    return std::all_of(wanted.cbegin(), wanted.cend(), [&](const auto &item) { return query.contains(item); });
}

/** Splits "PATH=REST" at its first "=", the path being what a route is called. */
std::optional<std::pair<QString, QString>> pathAndRest(const QString &written)
{
    const qsizetype equals = written.indexOf(u'=');
    // This refuses both a missing "=" (-1) and a leading one (0), so a rule read from text never
    // has an empty path. "/api/send=503:down" splits into "/api/send" and "503:down".
    if (equals <= 0)
        return std::nullopt;
    return std::pair{written.first(equals), written.sliced(equals + 1)};
}

} // namespace

void Faults::fail(const QString &path, int status, const QString &error, int times)
{
    QJsonObject body;
    if (!error.isEmpty())
        body.insert(u"error"_qs, error);
    // The stored body is compact JSON: {"error":"..."} when error text is given, otherwise an
    // empty object.
    m_rules.append({Kind::Fail, path, times, status, 0, QJsonDocument(body).toJson(QJsonDocument::Compact)});
}

void Faults::delay(const QString &path, int ms, int times)
{
    m_rules.append({Kind::Delay, path, times, 200, ms, {}});
}

void Faults::malformed(const QString &path, const QByteArray &body, int status, int times)
{
    m_rules.append({Kind::Malformed, path, times, status, 0, body});
}

void Faults::silence(const QString &path, int times)
{
    m_rules.append({Kind::Silent, path, times, 200, 0, {}});
}

void Faults::hold(const QString &path, int times, const QueryItems &query)
{
    m_rules.append({Kind::Hold, path, times, 200, 0, {}, query});
}

void Faults::park(const QString &path, const QueryItems &query, std::function<void()> answer)
{
    m_parked.append({path, query, std::move(answer)});
}

QList<std::function<void()>> Faults::release(const QString &path, const QueryItems &query)
{
    m_rules.removeIf([&](const Rule &rule) {
        return rule.kind == Kind::Hold && (path.isEmpty() || rule.path == path) && (query.isEmpty() || rule.query == query);
    });
    QList<std::function<void()>> answers;
    QList<Parked> still;
    for (Parked &parked : m_parked) {
        // Parked requests are matched the other way: the released path acts as a pattern against
        // each stored path, and the parked query must carry every released item. An empty release
        // query frees every parked request on the path.
        if ((path.isEmpty() || matches(path, parked.path)) && carries(parked.query, query))
            answers.append(std::move(parked.answer));
        else
            still.append(std::move(parked));
    }
    // The rebuilt list keeps the waiting requests in their arrival order. The freed answers are
    // returned without being called.
    m_parked = std::move(still);
    return answers;
}

QList<std::function<void()>> Faults::reset()
{
    // An empty path with no query ends all holds and frees every parked answer. Clearing
    // afterwards drops the rules of the other kinds.
    QList<std::function<void()>> answers = release(QString());
    m_rules.clear();
    return answers;
}

const Faults::Rule *Faults::take(Kind kind, const QString &path, const QueryItems &query)
{
    // The scan runs from newest to oldest, so a later rule of a kind overrides an earlier one. A
    // rule with remaining 0 is spent but stays listed until reset. With times 2 the count goes 2,
    // 1, 0, and later requests skip the rule. A negative count is never decremented.
    for (qsizetype i = m_rules.size() - 1; i >= 0; --i) {
        Rule &rule = m_rules[i];
        if (rule.kind != kind || rule.remaining == 0 || !matches(rule.path, path) || !carries(query, rule.query))
            continue;
        if (rule.remaining > 0)
            --rule.remaining;
        return &rule;
    }
    return nullptr;
}

Faults::Plan Faults::planFor(const QString &path, const QueryItems &query)
{
    Plan plan;
    // Silence wins outright, and no other rule is counted against this request.
    if (take(Kind::Silent, path, query)) {
        plan.silent = true;
        return plan;
    }
    if (take(Kind::Hold, path, query))
        plan.held = true;
    if (const Rule *rule = take(Kind::Delay, path, query))
        plan.delayMs = rule->ms;
    // Hold and delay have already been counted. A failure returns before the malformed rule is
    // consulted, so that rule keeps its count for a request that is actually served.
    if (const Rule *rule = take(Kind::Fail, path, query)) {
        plan.failure = HttpResponse{rule->status, "application/json", rule->body, {}};
        return plan;
    }
    if (const Rule *rule = take(Kind::Malformed, path, query))
        plan.malformed = HttpResponse{rule->status, "application/json", rule->body, {}};
    return plan;
}

std::optional<QString> Faults::failFromText(const QString &written)
{
    const auto parts = pathAndRest(written);
    if (!parts)
        return u"--fail wants PATH=STATUS[:error text], not \"%1\"."_qs.arg(written);
    const qsizetype colon = parts->second.indexOf(u':');
    bool numeric = false;
    // "503:down" gives colon 3, status 503 and error "down". "503" has no colon, so the whole rest
    // is read. "5x" fails as not numeric.
    const int status = parts->second.first(colon < 0 ? parts->second.size() : colon).toInt(&numeric);
    if (!numeric || status < 100 || status > 599)
        return u"--fail wants a status from 100 to 599, not \"%1\"."_qs.arg(written);
    fail(parts->first, status, colon < 0 ? QString() : parts->second.sliced(colon + 1));
    return std::nullopt;
}

std::optional<QString> Faults::delayFromText(const QString &written)
{
    const auto parts = pathAndRest(written);
    bool numeric = false;
    // "/x=250" gives 250 ms. Text that is not a whole number, or a negative value, is refused.
    const int ms = parts ? parts->second.toInt(&numeric) : 0;
    if (!parts || !numeric || ms < 0)
        return u"--delay wants PATH=MS, not \"%1\"."_qs.arg(written);
    delay(parts->first, ms);
    return std::nullopt;
}

std::optional<QString> Faults::malformedFromText(const QString &written)
{
    const auto parts = pathAndRest(written);
    if (!parts)
        return u"--malformed wants PATH=BODY, not \"%1\"."_qs.arg(written);
    // The body is taken verbatim as UTF-8, with the defaults of status 200 and until reset.
    malformed(parts->first, parts->second.toUtf8());
    return std::nullopt;
}
