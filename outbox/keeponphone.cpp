// SPDX-License-Identifier: MIT
#include "keeponphone.h"

#include "sync/carry.h"

#include <QUuid>

namespace {

/** The recipient as typed, without the "+" a member name may be written with. */
QString recipient(QString to)
{
    return to.remove(u'+').trimmed();
}

} // namespace

QString newItemId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

std::optional<Pocket> keepOnPhone(Pocket pocket, const QString &place, const QString &to, const QString &text, const QString &fileName)
{
    // 1–2. The recipient and the body; an empty body keeps nothing.
    const QString member = recipient(to);
    const QString body = text.trimmed();
    if (body.isEmpty())
        return std::nullopt;

    // 3–5. The row the page shows at once, and the item that waits.
    OutItem item{.id = newItemId(), .text = body};
    if (place == placeName::notes) {
        pocket.notes.prepend({.name = pocket.name, .text = body, .time = pendingMark});
        item.kind = outKind::note;
    } else if (member.isEmpty()) {
        return std::nullopt;
    } else if (place == placeName::messages) {
        pocket.messages.prepend({.from = pocket.name, .to = member, .text = body, .time = pendingMark});
        item.kind = outKind::message;
        item.to = member;
    } else {
        // The file name is kept exactly as typed, blanks included: it is the name the member will see.
        item.kind = outKind::file;
        item.to = member;
        item.name = fileName.isEmpty() ? defaultFileName : fileName;
    }

    // 6. Oldest first: the new item waits behind everything kept before it.
    pocket.outbox.append(std::move(item));
    return pocket;
}
