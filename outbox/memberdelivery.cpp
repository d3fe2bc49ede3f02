// SPDX-License-Identifier: MIT
#include "memberdelivery.h"

#include "keys/personbox.h"
#include "outbox/keeponphone.h"

#include <QJsonObject>
#include <QtConcurrent>

#include <QCoroFuture>

#include <optional>

namespace {

/** What the sealing worker is handed: the key texts, and the keys already read for them. */
struct SealJob {
    QString memberText;
    std::shared_ptr<EVP_PKEY> member;
    QString ownText;
    std::shared_ptr<EVP_PKEY> own;
    bool withCopy = false;
    QString text;
};

struct Seals {
    Result<QString> box;
    QString copy; // empty when there is none or it could not be sealed
    std::shared_ptr<EVP_PKEY> member; // the keys as read, for the rest of the pass
    std::shared_ptr<EVP_PKEY> own;
};

std::shared_ptr<EVP_PKEY> readOnce(const std::shared_ptr<EVP_PKEY> &read, const QString &keyText, std::optional<Error> &failure)
{
    if (read)
        return read;
    auto key = readPersonKey(keyText);
    if (!key) {
        failure = key.error();
        return nullptr;
    }
    return std::shared_ptr<EVP_PKEY>(std::move(*key));
}

/** The box for the member and, for a message, the copy for this phone. Runs on a worker: a file may be large. */
Seals sealItem(const SealJob &job)
{
    Seals seals;
    std::optional<Error> failure;
    seals.member = readOnce(job.member, job.memberText, failure);
    if (!seals.member) {
        seals.box = *failure;
        return seals;
    }
    seals.box = sealForPerson(seals.member.get(), job.text);
    if (!seals.box || !job.withCopy)
        return seals;
    // A copy this phone cannot seal for itself never holds the message back.
    seals.own = readOnce(job.own, job.ownText, failure);
    if (!seals.own)
        return seals;
    if (auto copy = sealForPerson(seals.own.get(), job.text))
        seals.copy = std::move(copy).value();
    return seals;
}

} // namespace

ComputerRequest messageRequest(const QString &door, const QString &mac, const QString &to, const QString &box, const QString &copy)
{
    QJsonObject body{{u"mac"_qs, mac}, {u"to"_qs, to}, {u"box"_qs, box}};
    if (!copy.isEmpty())
        body.insert(u"copy"_qs, copy);
    // No action of its own: the signing rule signs it as "send" over to and box.
    return {.door = door, .path = u"/api/send"_qs, .method = u"POST"_qs, .body = body, .mac = mac, .timeout = 15};
}

ComputerRequest fileRequest(const QString &door, const QString &mac, const QString &to, const QString &box, const QString &name)
{
    const QJsonObject body{{u"mac"_qs, mac}, {u"to"_qs, to}, {u"box"_qs, box}, {u"name"_qs, name.isEmpty() ? defaultFileName : name}};
    return {.door = door, .path = u"/api/share"_qs, .method = u"POST"_qs, .body = body, .mac = mac, .timeout = 20};
}

QCoro::Task<MemberDelivery> deliverToMember(QNetworkAccessManager &network, Pocket pocket, OutItem item, std::shared_ptr<ReadKeys> readKeys)
{
    // 1. The key the computer holds for the member now.
    const auto key = co_await fetchPersonKey(network, pocket.door, pocket.mac, item.to);
    if (!key)
        co_return MemberDelivery{key.error(), pocket.personKeys};

    // 2–4. Checked against the remembered one; the first key seen is trusted.
    auto checked = checkPersonKey(pocket.personKeys, item.to, *key, item.trustNewKey);
    if (!checked)
        co_return MemberDelivery{checked.error(), pocket.personKeys};

    // 5. Sealed; a key nothing can be sealed to is not remembered either.
    const bool isMessage = item.kind == outKind::message;
    SealJob job{*key, readKeys->find(*key), pocket.devicePublic, isMessage ? readKeys->find(pocket.devicePublic) : nullptr, isMessage, item.text};
    auto sealing = [job = std::move(job)] { return sealItem(job); };
    const Seals seals = co_await QtConcurrent::run(std::move(sealing));
    readKeys->keep(*key, seals.member);
    readKeys->keep(pocket.devicePublic, seals.own);
    if (!seals.box)
        co_return MemberDelivery{seals.box.error(), pocket.personKeys};

    // 6. From here the checked key stays remembered, whatever the request does.
    ComputerRequest request = isMessage ? messageRequest(pocket.door, pocket.mac, item.to, *seals.box, seals.copy)
                                        : fileRequest(pocket.door, pocket.mac, item.to, *seals.box, item.name);
    const auto answer = co_await callComputer(network, std::move(request));
    co_return MemberDelivery{answer ? Result<void>() : Result<void>(answer.error()), std::move(checked).value()};
}
