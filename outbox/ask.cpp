// SPDX-License-Identifier: MIT
#include "ask.h"

#include "link/callcomputer.h"
#include "sync/characters.h"

#include <QJsonObject>

#include <algorithm>

QJsonArray askHistory(const QList<AskTurn> &ask)
{
    QJsonArray history;
    const qsizetype start = std::max<qsizetype>(0, ask.size() - askTurnsSent);
    for (qsizetype i = start; i < ask.size(); ++i)
        history.append(QJsonObject{{u"role"_qs, ask[i].role}, {u"content"_qs, firstCharacters(ask[i].content, askCharactersSent)}});
    return history;
}

QList<AskTurn> withExchange(QList<AskTurn> ask, const QString &question, const QString &answer)
{
    ask.append({.role = u"user"_qs, .content = question});
    ask.append({.role = u"assistant"_qs, .content = answer});
    if (ask.size() > askTurnsKept)
        ask.remove(0, ask.size() - askTurnsKept);
    return ask;
}

QCoro::Task<Result<QString>> askComputer(QNetworkAccessManager &network, QString door, QString mac, QString question, QList<AskTurn> ask,
                                         QPointer<Cancellation> cancellation)
{
    const QJsonObject body{{u"question"_qs, question}, {u"history"_qs, askHistory(ask)}, {u"mac"_qs, mac}};
    // The signing rule has no entry for Ask: it goes unsigned, the cookie still naming the phone.
    ComputerRequest request{.door = door, .path = u"/api/ask"_qs, .method = u"POST"_qs, .body = body, .mac = mac, .timeout = 60};
    const auto answer = co_await callComputer(network, std::move(request), cancellation);
    if (!answer)
        co_return answer.error();
    const QJsonValue text = answer->value(u"answer");
    co_return text.isString() ? text.toString() : QString();
}

QCoro::Task<> askAction(QNetworkAccessManager &network, QString searchText, bool online, AskPage page)
{
    // 1–2. Nothing to ask, or nobody to ask it.
    const QString question = searchText.trimmed();
    if (question.isEmpty())
        co_return;
    if (!online) {
        page.setBanner(askText::offline);
        co_return;
    }

    // 3–4. The conversation as it is now goes with the question.
    page.setBanner(askText::asking);
    const Pocket asked = page.pocket();
    const bool watched = !page.owner.isNull();
    const auto answer = co_await askComputer(network, asked.door, asked.mac, question, asked.ask, page.cancellation);
    const bool pageGone = (watched && !page.owner) || (page.cancellation && page.cancellation->isCancelled());

    // 5. A failure is shown and not stored.
    if (!answer) {
        if (!pageGone)
            page.setBanner(answer.error().description());
        co_return;
    }

    // 6. The exchange joins the copy as it is now: it may have changed meanwhile.
    //    It is kept whatever became of the page; only the banner went with it.
    Pocket pocket = page.pocket();
    pocket.ask = withExchange(std::move(pocket.ask), question, *answer);
    page.save(std::move(pocket));
    if (!pageGone)
        page.setBanner(QString());
}
