// SPDX-License-Identifier: MIT
#pragma once

// Ask: a question for the computer's assistant, sent with the recent
// conversation; the exchange is kept in the copy. A question is never queued.

#include "copy/pocket.h"
#include "platform/cancellation.h"
#include "platform/error.h"

#include <QJsonArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

class QNetworkAccessManager;

namespace askText {
inline const QString offline = QStringLiteral("Ask answers when the computer is on. This directory stays here.");
inline const QString asking = QStringLiteral("Asking\u2026");
} // namespace askText

constexpr qsizetype askTurnsKept = 12;
constexpr qsizetype askTurnsSent = 12;
constexpr qsizetype askCharactersSent = 700;

/** The last 12 turns as {"role", "content"}, each content cut to its first 700 characters. */
QJsonArray askHistory(const QList<AskTurn> &ask);

/** The conversation with the question and the answer added, down to the newest 12 turns. */
QList<AskTurn> withExchange(QList<AskTurn> ask, const QString &question, const QString &answer);

/** The assistant's answer ("answer" when it is a text, else empty), or the call's error. */
[[nodiscard]] QCoro::Task<Result<QString>> askComputer(QNetworkAccessManager &network, QString door, QString mac, QString question,
                                                       QList<AskTurn> ask, QPointer<Cancellation> cancellation = {});

/**
 * What the Ask button works with on its page. Every function is called on the
 * interface thread. `pocket` and `save` reach the open copy itself (the home's
 * copy and the tab screen's save), so they must stay callable after the page
 * has gone; only `setBanner` belongs to the page.
 */
struct AskPage {
    std::function<Pocket()> pocket;         // the open copy as it is at that moment
    std::function<void(Pocket)> save;       // the open copy's save, which seals it
    std::function<void(QString)> setBanner;
    // When given: the page's object and its task's cancellation. Once the
    // object is gone or the task is cancelled, the banner is left alone; an
    // answer that arrived is still kept.
    QPointer<QObject> owner = {};
    QPointer<Cancellation> cancellation = {};
};

/**
 * The Ask button: an empty question does nothing; with the computer off the
 * banner says so; otherwise the banner reads "Asking…" until the answer is
 * added to the copy as it is then (and saved) or the failure's text is shown.
 * Once the computer has answered, the exchange is kept even when the page
 * has gone meanwhile.
 */
[[nodiscard]] QCoro::Task<> askAction(QNetworkAccessManager &network, QString searchText, bool online, AskPage page);
