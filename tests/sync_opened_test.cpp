// SPDX-License-Identifier: MIT
// Opening the carry's sealed messages: what a refresh opened is not opened
// again, what changed is, the phone's own sends open with their copy first,
// and the texts are those a reader opening every box gives.
#include "home/devicekey.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "keys/devicekeyforms.h"
#include "keys/personbox.h"
#include "link/answerjson.h"
#include "sync/carry.h"
#include "sync/openedmessages.h"
#include "sync/refreshcycle.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

const QString ownName = QStringLiteral("kitchenpad");

QString sealedTo(const QString &publicKey, const QString &text)
{
    return sealForPerson(publicKey, text).value();
}

/** The phone's key in the slot, and a member's key to seal to. */
class SealedCarry : public ::testing::Test
{
protected:
    void SetUp() override
    {
        phone = makeDeviceKey().value();
        member = makeDeviceKey().value();
        install(phone);
    }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    static void install(const DeviceKeyTexts &key)
    {
        Pocket keys;
        keys.devicePrivate = key.devicePrivate;
        keys.devicePublic = key.devicePublic;
        installDeviceKey(keys);
    }

    /** The carry's messages read, closed, then opened knowing `known`. */
    static OpenedCarry open(const QJsonArray &messages, OpenedTable known = {})
    {
        const QByteArray body = QJsonDocument(QJsonObject{{u"name"_qs, ownName}, {u"messages"_qs, messages}}).toJson(QJsonDocument::Compact);
        CarryResult carry = readClosedCarry(AnswerJson::parse(body));
        return QCoro::waitFor(openSealedMessages(std::move(carry.messages), std::move(carry.sealed), std::move(known)));
    }

    static QJsonObject sealedMessage(const QString &from, const QString &box, const QString &copy = {})
    {
        QJsonObject message{{u"from_name"_qs, from}, {u"to_name"_qs, u"Ann"_qs}, {u"text"_qs, u""_qs}, {u"time"_qs, u"2024-11-02 08:15"_qs}};
        if (!box.isEmpty())
            message.insert(u"box"_qs, box);
        if (!copy.isEmpty())
            message.insert(u"copy"_qs, copy);
        return message;
    }

    DeviceKeyTexts phone;
    DeviceKeyTexts member;
};

TEST_F(SealedCarry, MixedCarryReadsAsEveryBoxOpened)
{
    struct Case {
        const char *what;
        QJsonObject message;
        QString text;     // what the row reads
        qint64 attempts;  // openings tried for it
    };
    const QList<Case> cases = {
        {"a plain message", QJsonObject{{u"from_name"_qs, u"Ben"_qs}, {u"text"_qs, u"soup at seven"_qs}}, u"soup at seven"_qs, 0},
        {"a box to the phone", sealedMessage(u"Ben"_qs, sealedTo(phone.devicePublic, u"keys in the tin"_qs)), u"keys in the tin"_qs, 1},
        {"the phone's own send: the copy opens first",
         sealedMessage(ownName, sealedTo(member.devicePublic, u"bins tonight"_qs), sealedTo(phone.devicePublic, u"bins tonight"_qs)),
         u"bins tonight"_qs, 1},
        {"another phone's send with a copy to this one: the box is tried first",
         sealedMessage(u"Ben"_qs, sealedTo(member.devicePublic, u"train at six"_qs), sealedTo(phone.devicePublic, u"train at six"_qs)),
         u"train at six"_qs, 2},
        {"the phone's own send whose copy is not for it falls back to the box",
         sealedMessage(ownName, sealedTo(phone.devicePublic, u"to myself"_qs), sealedTo(member.devicePublic, u"to myself"_qs)),
         u"to myself"_qs, 2},
        {"a box for another member only", sealedMessage(u"Ben"_qs, sealedTo(member.devicePublic, u"not ours"_qs)), personBoxText::sealed, 1},
        {"a box that is no box", sealedMessage(u"Ben"_qs, u"bm90IGEgYm94"_qs), personBoxText::sealed, 1},
        {"no text, no box, no copy", sealedMessage(u"Ben"_qs, {}), personBoxText::sealed, 0},
    };
    QJsonArray messages;
    for (const Case &c : cases)
        messages.append(c.message);

    const OpenedCarry opened = open(messages);
    // Opening every box on the reader's thread, as a reader outside a refresh does, gives the same rows.
    const QByteArray body = QJsonDocument(QJsonObject{{u"name"_qs, ownName}, {u"messages"_qs, messages}}).toJson(QJsonDocument::Compact);
    const CarryResult serial = readCarry(AnswerJson::parse(body));

    ASSERT_EQ(opened.rows.size(), cases.size());
    ASSERT_EQ(serial.messages.size(), cases.size());
    EXPECT_TRUE(serial.sealed.isEmpty());
    qint64 attempts = 0;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        EXPECT_EQ(opened.rows[i].text, cases[i].text);
        EXPECT_EQ(serial.messages[i].text, cases[i].text);
        EXPECT_EQ(opened.rows[i].from, cases[i].message[u"from_name"].toString());
        attempts += cases[i].attempts;

        // Each message alone, so that its own openings are counted.
        EXPECT_EQ(open(QJsonArray{cases[i].message}).attempts, cases[i].attempts);
    }
    EXPECT_EQ(opened.attempts, attempts);
}

TEST_F(SealedCarry, OnlyWhatTheTableDoesNotHoldIsOpened)
{
    const QJsonObject kept = sealedMessage(u"Ben"_qs, sealedTo(phone.devicePublic, u"soup at seven"_qs));
    const QJsonObject foreign = sealedMessage(u"Ben"_qs, sealedTo(member.devicePublic, u"not ours"_qs));
    const OpenedCarry first = open({kept, foreign});
    ASSERT_EQ(first.attempts, 2);
    ASSERT_EQ(first.table.texts.size(), 2);

    struct Case {
        const char *what;
        QJsonArray messages;
        QStringList texts;
        qint64 attempts;
    };
    const QJsonObject changed = sealedMessage(u"Ben"_qs, sealedTo(phone.devicePublic, u"soup at eight"_qs));
    const QList<Case> cases = {
        {"the same carry opens nothing, what did not open included", {kept, foreign}, {u"soup at seven"_qs, personBoxText::sealed}, 0},
        {"a new message among them is the only one opened", {kept, foreign, changed}, {u"soup at seven"_qs, personBoxText::sealed, u"soup at eight"_qs}, 1},
        {"a message whose box changed is opened again", {changed, foreign}, {u"soup at eight"_qs, personBoxText::sealed}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const OpenedCarry again = open(c.messages, first.table);
        QStringList texts;
        for (const MessageRow &row : again.rows)
            texts.append(row.text);
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(again.attempts, c.attempts);
        // The table kept is the carry's own: what it no longer brings is let go.
        EXPECT_EQ(again.table.texts.size(), c.messages.size());
    }
}

TEST_F(SealedCarry, TheTableIsReadNotReopened)
{
    // A table that says otherwise than the box shows that the box was not opened again.
    const QJsonObject message = sealedMessage(u"Ben"_qs, sealedTo(phone.devicePublic, u"soup at seven"_qs));
    OpenedTable table = open({message}).table;
    ASSERT_EQ(table.texts.size(), 1);
    table.texts.begin().value() = u"as the table has it"_qs;
    EXPECT_EQ(open({message}, table).rows.at(0).text, u"as the table has it"_qs);
}

TEST_F(SealedCarry, TextsOpenedWithAnotherKeyAreOpenedAgain)
{
    const QJsonObject message = sealedMessage(u"Ben"_qs, sealedTo(phone.devicePublic, u"soup at seven"_qs));
    const OpenedTable table = open({message}).table;
    // A new key for the phone: what the old one opened (or did not) says nothing now.
    install(member);
    const OpenedCarry withNewKey = open({message}, table);
    EXPECT_EQ(withNewKey.attempts, 1);
    EXPECT_EQ(withNewKey.rows.at(0).text, personBoxText::sealed);
    EXPECT_EQ(withNewKey.table.keyPublic, member.devicePublic);

    deviceKeySlot().write(std::nullopt);
    const OpenedCarry withoutKey = open({message}, table);
    EXPECT_EQ(withoutKey.attempts, 0);
    EXPECT_EQ(withoutKey.rows.at(0).text, personBoxText::sealed);
}

TEST_F(SealedCarry, ManyMessagesOpenAcrossTheWorkersInOrder)
{
    QJsonArray messages;
    for (int i = 0; i < 40; ++i)
        messages.append(i % 3 ? sealedMessage(u"Ben"_qs, sealedTo(phone.devicePublic, u"message %1"_qs.arg(i)))
                              : QJsonObject{{u"from_name"_qs, u"Ben"_qs}, {u"text"_qs, u"plain %1"_qs.arg(i)}});
    const OpenedCarry opened = open(messages);
    ASSERT_EQ(opened.rows.size(), 40);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(opened.rows[i].text, (i % 3 ? u"message %1"_qs : u"plain %1"_qs).arg(i)) << i;
}

const QString mac = QStringLiteral("3e:91:07:c4:5b:d2");

/** Refreshes against the reference household computer, with what they opened kept for the open copy. */
class RefreshOpening : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        phone = registeredPhone(network, computer.door(), mac);
        ASSERT_FALSE(phone.devicePublic.isEmpty()) << "the computer did not register the phone";
    }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    Pocket refresh(const Pocket &pocket) { return QCoro::waitFor(refreshCopy(network, pocket, opened)); }

    static qsizetype countSealed(const Pocket &pocket)
    {
        return std::count_if(pocket.messages.cbegin(), pocket.messages.cend(), [](const MessageRow &row) { return row.text == personBoxText::sealed; });
    }

    HouseholdComputer computer;
    QNetworkAccessManager network;
    Pocket phone;
    std::shared_ptr<OpenedMessages> opened = std::make_shared<OpenedMessages>();
};

TEST_F(RefreshOpening, ASecondRefreshOpensOnlyTheNewMessage)
{
    // The computer's welcome: two messages sealed to the phone, one plain.
    const Pocket first = refresh(phone);
    ASSERT_EQ(first.messages.size(), 3);
    EXPECT_EQ(opened->attempts(), 2);
    EXPECT_EQ(countSealed(first), 0);

    const Pocket second = refresh(first);
    EXPECT_EQ(opened->attempts(), 2) << "an unchanged carry was opened again";
    ASSERT_EQ(second.messages.size(), 3);
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(second.messages[i].text, first.messages[i].text);

    ASSERT_TRUE(computer.addMessage(u"Ann"_qs, u"The car is back."_qs, true, mac));
    const Pocket third = refresh(second);
    EXPECT_EQ(opened->attempts(), 3);
    ASSERT_EQ(third.messages.size(), 4);
    EXPECT_EQ(third.messages.last().text, u"The car is back."_qs);
}

TEST_F(RefreshOpening, ThePhonesOwnSendsOpenWithTheirCopy)
{
    // Eight messages sealed to the phone, four of them its own sends: a box to
    // a member and a copy to the phone. Each opens with one key agreement.
    ASSERT_TRUE(computer.fill({{u"messages"_qs, 8}, {u"sealedMessages"_qs, 8}, {u"ownMessages"_qs, 4}, {u"mac"_qs, mac}}));
    const Pocket refreshed = refresh(phone);
    ASSERT_EQ(refreshed.messages.size(), 8);
    EXPECT_EQ(std::count_if(refreshed.messages.cbegin(), refreshed.messages.cend(), [&](const MessageRow &row) { return row.from == phone.name; }), 4);
    EXPECT_EQ(countSealed(refreshed), 0);
    EXPECT_EQ(opened->attempts(), 8);

    // What the phone reads is what it would read opening every box in turn.
    const auto carry = QCoro::waitFor(fetchCarry(network, computer.door(), mac));
    ASSERT_TRUE(carry.ok());
    ASSERT_EQ(carry->messages.size(), 8);
    for (qsizetype i = 0; i < 8; ++i)
        EXPECT_EQ(refreshed.messages[i].text, carry->messages[i].text) << i;
}

} // namespace
