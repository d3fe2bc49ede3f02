// SPDX-License-Identifier: MIT
#include "refreshcycle.h"

#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "link/callcomputer.h"
#include "link/jsontext.h"
#include "link/registration.h"
#include "platform/workerresult.h"
#include "sync/carry.h"
#include "sync/openedmessages.h"
#include "sync/placefetches.h"

#include <QStringList>
#include <QtConcurrent>

#include <optional>

namespace {

/** A list that came back empty, or not at all, leaves the copy's rows alone. */
template<typename Row>
void replaceWhenNotEmpty(QList<Row> &rows, const Result<QList<Row>> &fetched)
{
    if (fetched && !fetched->isEmpty())
        rows = fetched.value();
}

struct KeyStep {
    std::optional<DeviceKeyTexts> fresh; // none: the stored key was usable
};

/**
 * Steps 2–3 on a worker (making a key and building the slot's key are
 * crypto work): keeps a usable key or makes a new pair, and puts the key
 * into the slot.
 */
KeyStep settleDeviceKey(QString devicePrivate, QString devicePublic)
{
    Pocket keys;
    keys.devicePrivate = std::move(devicePrivate);
    keys.devicePublic = std::move(devicePublic);
    KeyStep step;
    if (!usableDeviceKey(keys)) {
        // Without a new key the slot stays empty and the requests go unsigned,
        // as with any copy lacking a key; the next cycle tries again.
        if (auto fresh = makeDeviceKey()) {
            step.fresh = std::move(fresh).value();
            keys.devicePrivate = step.fresh->devicePrivate;
            keys.devicePublic = step.fresh->devicePublic;
        }
    }
    installDeviceKey(keys);
    return step;
}

} // namespace

QCoro::Task<Pocket> refreshCopy(QNetworkAccessManager &network, Pocket pocket, std::shared_ptr<OpenedMessages> opened)
{
    if (pocket.door.isEmpty())
        co_return pocket;
    const QString door = pocket.door;
    const QString mac = pocket.mac;

    // The slot mostly holds this copy's key already, built: building it again
    // costs a scalar multiplication and a worker's turn, every refresh.
    KeyStep key;
    if (!deviceKeySlot().holds(pocket.devicePrivate, pocket.devicePublic)) {
        auto keying = workerResult(QtConcurrent::run(settleDeviceKey, pocket.devicePrivate, pocket.devicePublic));
        key = co_await keying;
    }
    if (key.fresh) {
        pocket.devicePrivate = key.fresh->devicePrivate;
        pocket.devicePublic = key.fresh->devicePublic;
        // Whatever the computer says, the new key is kept and not registered again.
        (void)co_await registerPhone(network, door, mac, pocket.name, pocket.devicePublic);
    }

    if (auto carry = co_await fetchClosedCarry(network, door, mac)) {
        auto opening = openSealedMessages(std::move(carry->messages), std::exchange(carry->sealed, {}), opened ? opened->table() : OpenedTable{});
        OpenedCarry openedCarry = co_await opening;
        carry->messages = std::move(openedCarry.rows);
        if (opened) {
            opened->keep(std::move(openedCarry.table));
            opened->countAttempts(openedCarry.attempts);
        } else {
            // Kept by no one: its thousands of texts are let go on a worker, not here.
            (void)QtConcurrent::run([table = std::move(openedCarry.table)]() mutable { OpenedTable released = std::move(table); });
        }
        // The copy goes to the worker and comes back merged: the merge walks
        // every message and note, and the rows it drops are freed there too.
        auto merging = workerResult(QtConcurrent::run(applyCarry, std::move(pocket), std::move(carry).value()));
        pocket = co_await merging;
    }

    if (const auto pack = co_await fetchPack(network, door)) {
        if (!pack->news.isEmpty())
            pocket.news = pack->news;
        if (!pack->results.isEmpty())
            pocket.directory = pack->results;
    } else {
        replaceWhenNotEmpty(pocket.news, co_await fetchNews(network, door));
    }

    replaceWhenNotEmpty(pocket.games, co_await fetchGames(network, door));
    replaceWhenNotEmpty(pocket.movies, co_await fetchMovies(network, door, mac));
    if (const auto radio = co_await fetchRadioStatus(network, door); radio && !radio->isEmpty())
        pocket.radio = radio.value();
    replaceWhenNotEmpty(pocket.events, co_await fetchCalendar(network, door, mac));
    replaceWhenNotEmpty(pocket.shares, co_await fetchShares(network, door, mac));
    co_return pocket;
}

QCoro::Task<Result<QString>> fetchRadioStatus(QNetworkAccessManager &network, QString door)
{
    ComputerRequest request{.door = door, .path = u"/api/radio/status"_qs, .timeout = 8};
    auto line = co_await callComputerReading(network, std::move(request), radioLine);
    co_return line;
}

QString radioLine(const QJsonObject &status)
{
    QStringList parts = {firstJsonText(status, {u"title", u"station", u"name"}), jsonText(status.value(u"band")).toUpper(),
                         firstJsonText(status, {u"frequency", u"freq"})};
    parts.removeAll(QString());
    return parts.join(u" \u00B7 "_qs);
}
