// SPDX-License-Identifier: MIT
#include "registration.h"

#include "link/callcomputer.h"

// Posts the mac to /api/join with an 8-second timeout; the answer's body is never read, so any
// successful call gives an empty Result and only the call's own error is passed on.
QCoro::Task<Result<void>> requestJoin(QNetworkAccessManager &network, QString door, QString mac)
{
    // Built before the co_await: GCC 12 mishandles aggregate temporaries inside it.
    ComputerRequest join{.door = door,
                         .path = QStringLiteral("/api/join"),
                         .method = QStringLiteral("POST"),
                         .body = QJsonObject{{QStringLiteral("mac"), mac}},
                         .mac = mac,
                         .timeout = 8};
    auto answer = co_await callComputer(network, std::move(join));
    if (!answer)
        co_return answer.error();
    co_return Result<void>();
}

QCoro::Task<Result<QString>> registerPhone(QNetworkAccessManager &network, QString door, QString mac, QString name, QString publicKey)
{
    // The name and public key travel with the mac under a longer 20-second timeout, and the answer
    // is then judged by readRegistration.
    ComputerRequest setup{.door = door,
                          .path = QStringLiteral("/api/phone/setup"),
                          .method = QStringLiteral("POST"),
                          .body = QJsonObject{{QStringLiteral("mac"), mac}, {QStringLiteral("name"), name}, {QStringLiteral("public"), publicKey}},
                          .mac = mac,
                          .timeout = 20};
    auto answer = co_await callComputer(network, std::move(setup));
    if (!answer)
        co_return answer.error();
    co_return readRegistration(answer.value(), name);
}

Result<QString> readRegistration(const QJsonObject &answer, const QString &sentName)
{
    // Only texts count: a JSON true under "admitted" is not an admission.
    auto text = [&](QStringView key) { return answer.value(key).isString() ? answer.value(key).toString() : QString(); };
    const QString admitted = text(u"admitted");
    const QString name = text(u"name");
    const QString ok = text(u"ok");
    // Any one of three signs admits: "admitted" is "yes", "name" is a non-empty text, or "ok" is
    // "yes". So {"ok":"yes"} admits under the sent name, and {"name":"kitchen"} admits under
    // "kitchen".
    if (admitted == u"yes" || !name.isEmpty() || ok == u"yes")
        return name.isEmpty() ? sentName : name;
    const QString refusal = text(u"error");
    // Without admission the computer's "error" text is passed on; a missing, empty or non-text
    // "error" falls back to the fixed notAdmitted message.
    return OrbinError{refusal.isEmpty() ? registrationText::notAdmitted : refusal};
}
