// SPDX-License-Identifier: MIT
#include "admission.h"

#include "copy/phonemac.h"
#include "copy/vault.h"
#include "home/devicekey.h"
#include "link/registration.h"
#include "platform/workerresult.h"
#include "sync/carry.h"
#include "sync/characters.h"
#include "sync/refreshcycle.h"

#include <QCoroFuture>
#include <QtConcurrent>

namespace {

constexpr qsizetype longestName = 32;

bool isNameCharacter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
}

/** The first copy: the identifier, the admitted name, the door, the computer's key and the phone's own. */
Pocket firstPocket(const QString &mac, const QString &name, const QString &door, const QString &sealPublic, const DeviceKeyTexts &key)
{
    Pocket pocket;
    pocket.mac = mac;
    pocket.name = name;
    pocket.door = door;
    pocket.sealPublic = sealPublic;
    pocket.devicePrivate = key.devicePrivate;
    pocket.devicePublic = key.devicePublic;
    return pocket;
}

/** Builds the slot's key from the copy's texts on a worker: it is crypto work. */
QCoro::Task<> installKeyOnWorker(Pocket keys)
{
    QFuture<void> installing = QtConcurrent::run(installDeviceKey, std::move(keys));
    co_await installing;
}

} // namespace

QString phoneName(const QString &typed)
{
    QString name;
    for (QChar c : typed.toLower())
        if (isNameCharacter(c))
            name.append(c);
    return name.left(longestName);
}

std::optional<QString> admitFormProblem(const AdmitForm &form)
{
    if (phoneName(form.name).size() < 2)
        return admissionText::nameTooShort;
    if (characterCount(form.pass) < 8)
        return admissionText::passcodeTooShort;
    if (form.pass != form.again)
        return admissionText::passcodesDiffer;
    if (!form.confirmed || form.words.size() != 6 || form.sealPublic.isEmpty())
        return admissionText::matchWords;
    return std::nullopt;
}

Result<QString> phoneMac(SecureItems &items, RandomSource &random)
{
    const std::optional<QString> stored = items.readSecureItem(account::link);
    if (stored && !stored->isEmpty())
        return *stored;
    const QString mac = newPhoneMac(random);
    // An empty mac would be stored, sent as the cookie and leave every request unsigned.
    if (mac.isEmpty())
        return OrbinError{admissionText::noIdentifier};
    // A failed write is harmless: sealing the copy writes its mac there again.
    (void)items.writeSecureItem(account::link, mac);
    return mac;
}

QCoro::Task<Result<Pocket>> admitPhone(QNetworkAccessManager &network, Vault &vault, DeviceKeyTexts key, QString door, QString mac,
                                       QString name, QString sealPublic, QString passcode)
{
    co_await installKeyOnWorker(firstPocket(mac, name, door, sealPublic, key));

    if (auto joined = co_await requestJoin(network, door, mac); !joined)
        co_return joined.error();
    auto admittedName = co_await registerPhone(network, door, mac, name, key.devicePublic);
    if (!admittedName)
        co_return admittedName.error();

    Pocket pocket = firstPocket(mac, admittedName.value(), door, sealPublic, key);
    // The fresh copy's lists are empty, so the carry's are taken as they are.
    if (auto carry = co_await fetchCarry(network, door, mac)) {
        if (!carry->name.isEmpty())
            pocket.name = carry->name;
        pocket.messages = carry->messages;
        pocket.notes = carry->notes;
        pocket.members = carry->members;
        pocket.directory = carry->directory;
    }
    pocket = co_await refreshCopy(network, std::move(pocket));

    Vault *target = &vault;
    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto sealOnWorker = [target, passcode, pocket] { return target->sealVault(passcode, pocket); };
    const Result<void> sealed = co_await QtConcurrent::run(std::move(sealOnWorker));
    if (!sealed)
        co_return sealed.error();
    co_return pocket;
}

QCoro::Task<Result<Pocket>> admit(QNetworkAccessManager &network, Vault &vault, AdmitForm form, RandomSource &random)
{
    if (std::optional<QString> problem = admitFormProblem(form))
        co_return OrbinError{*problem};
    const Result<QString> mac = phoneMac(vault.items(), random);
    if (!mac)
        co_return mac.error();
    RandomSource *source = &random;
    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto makeOnWorker = [source] { return makeDeviceKey(*source); };
    auto making = workerResult(QtConcurrent::run(std::move(makeOnWorker)));
    const Result<DeviceKeyTexts> key = co_await making;
    if (!key)
        co_return key.error();
    auto admitted = co_await admitPhone(network, vault, key.value(), form.door, *mac, phoneName(form.name), form.sealPublic, form.pass);
    if (admitted)
        co_await installKeyOnWorker(admitted.value());
    co_return admitted;
}
