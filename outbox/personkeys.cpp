// SPDX-License-Identifier: MIT
#include "personkeys.h"

#include "keys/personbox.h"
#include "link/callcomputer.h"
#include "link/urlescape.h"

QString personKeyName(const QString &name)
{
    // Every "+" goes, not only a leading one: " +An+n " becomes "ann".
    return name.trimmed().remove(u'+').toLower();
}

QCoro::Task<Result<QString>> fetchPersonKey(QNetworkAccessManager &network, QString door, QString mac, QString name)
{
    // The name is signed as it is and travels escaped; the computer checks the decoded one.
    ComputerRequest request{.door = door,
                            .path = u"/api/person-key?name="_qs + escapeQuery(name) + u"&mac="_qs + escapeQuery(mac),
                            .mac = mac,
                            .timeout = 8,
                            .action = u"person-key"_qs,
                            .values = {name}};
    const auto answer = co_await callComputer(network, std::move(request));
    if (!answer)
        co_return answer.error();
    // A key that is not a string, or is an empty string, counts as unconfirmed and gives the same
    // error.
    const QJsonValue key = answer->value(u"public");
    if (!key.isString() || key.toString().isEmpty())
        co_return OrbinError{personBoxText::noKey};
    co_return key.toString();
}

// Works on its own copy of the map and hands it back. A first key, the same key again, or any key
// when trustNewKey is set is stored under the normalised name; only a differing text counts as
// changed.
Result<PersonKeys> checkPersonKey(PersonKeys personKeys, const QString &to, const QString &key, bool trustNewKey)
{
    const QString name = personKeyName(to);
    const auto remembered = personKeys.constFind(name);
    if (remembered != personKeys.constEnd() && *remembered != key && !trustNewKey)
        return KeyChanged{};
    personKeys.insert(name, key);
    return personKeys;
}

Pocket acceptNewKey(Pocket pocket)
{
    // Forgetting has to come before the flags are cleared, because the second loop erases what
    // picks the members. Unflagged items to such a member lose the remembered key too.
    for (const OutItem &item : std::as_const(pocket.outbox))
        if (item.keyChanged)
            pocket.personKeys.remove(personKeyName(item.to));
    for (OutItem &item : pocket.outbox) {
        item.trustNewKey = item.trustNewKey || item.keyChanged;
        item.keyChanged = false;
    }
    return pocket;
}
