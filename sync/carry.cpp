// SPDX-License-Identifier: MIT
#include "carry.h"

#include "link/callcomputer.h"
#include "link/urlescape.h"
#include "sync/rowreaders.h"

#include <QJsonObject>
#include <QSet>

namespace {

QString mergeKey(const MessageRow &message)
{
    return message.from + u'\n' + message.to + u'\n' + message.text;
}

QString mergeKey(const NoteRow &note)
{
    return note.name + u'\n' + note.text;
}

/**
 * The phone's pending rows that the computer has not returned yet, in their
 * old order, then every row of the computer's in its order. Rows the
 * computer once sent and no longer does are gone.
 */
template<typename Row>
QList<Row> mergeRows(const QList<Row> &onPhone, const QList<Row> &fromComputer)
{
    QSet<QString> taken;
    taken.reserve(fromComputer.size());
    for (const Row &row : fromComputer)
        taken.insert(mergeKey(row));
    QList<Row> merged;
    merged.reserve(onPhone.size() + fromComputer.size());
    for (const Row &row : onPhone)
        if (row.time == pendingMark && !taken.contains(mergeKey(row)))
            merged.append(row);
    merged.append(fromComputer);
    return merged;
}

} // namespace

QCoro::Task<Result<CarryResult>> fetchCarry(QNetworkAccessManager &network, QString door, QString mac)
{
    ComputerRequest request{.door = door, .path = u"/api/phone/carry?mac="_qs + escapeQuery(mac), .mac = mac, .timeout = 20};
    const auto answer = co_await callComputer(network, std::move(request));
    if (!answer)
        co_return answer.error();
    const QJsonObject &carry = answer.value();
    CarryResult result;
    result.name = carry.value(u"name").isString() ? carry.value(u"name").toString() : QString();
    result.messages = readMessages(carry.value(u"messages"));
    result.notes = readNotes(carry.value(u"notes"));
    result.members = readMembers(carry.value(u"members"));
    result.directory = readDirRows(carry.value(u"directory"));
    co_return result;
}

Pocket applyCarry(Pocket pocket, const CarryResult &carry)
{
    if (!carry.name.isEmpty())
        pocket.name = carry.name;
    pocket.messages = mergeRows(pocket.messages, carry.messages);
    pocket.notes = mergeRows(pocket.notes, carry.notes);
    if (!carry.members.isEmpty())
        pocket.members = carry.members;
    if (!carry.directory.isEmpty())
        pocket.directory = carry.directory;
    return pocket;
}
