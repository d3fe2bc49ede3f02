// SPDX-License-Identifier: MIT
#include "refreshcycle.h"

#include "home/devicekey.h"
#include "keys/devicekeyforms.h"
#include "link/callcomputer.h"
#include "link/jsontext.h"
#include "link/registration.h"
#include "sync/carry.h"
#include "sync/placefetches.h"

#include <QStringList>

namespace {

/** A list that came back empty, or not at all, leaves the copy's rows alone. */
template<typename Row>
void replaceWhenNotEmpty(QList<Row> &rows, const Result<QList<Row>> &fetched)
{
    if (fetched && !fetched->isEmpty())
        rows = fetched.value();
}

/** Keeps a usable key; otherwise gives the pocket a new pair. True when a new key was made. */
bool ensureDeviceKey(Pocket &pocket)
{
    if (usableDeviceKey(pocket))
        return false;
    const DeviceKeyTexts fresh = makeDeviceKey();
    pocket.devicePrivate = fresh.devicePrivate;
    pocket.devicePublic = fresh.devicePublic;
    return true;
}

} // namespace

QCoro::Task<Pocket> refreshCopy(QNetworkAccessManager &network, Pocket pocket)
{
    if (pocket.door.isEmpty())
        co_return pocket;
    const QString door = pocket.door;
    const QString mac = pocket.mac;

    const bool newKey = ensureDeviceKey(pocket);
    installDeviceKey(pocket);
    if (newKey) {
        // Whatever the computer says, the new key is kept and not registered again.
        (void)co_await registerPhone(network, door, mac, pocket.name, pocket.devicePublic);
    }

    if (auto carry = co_await fetchCarry(network, door, mac))
        pocket = applyCarry(std::move(pocket), std::move(carry).value());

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
    const auto answer = co_await callComputer(network, std::move(request));
    if (!answer)
        co_return answer.error();
    co_return radioLine(answer.value());
}

QString radioLine(const QJsonObject &status)
{
    QStringList parts = {firstJsonText(status, {u"title", u"station", u"name"}), jsonText(status.value(u"band")).toUpper(),
                         firstJsonText(status, {u"frequency", u"freq"})};
    parts.removeAll(QString());
    return parts.join(u" \u00B7 "_qs);
}
