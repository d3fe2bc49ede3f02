// SPDX-License-Identifier: MIT
// Answers arrive from the network: no JSON may crash a reader, and the caps
// must hold whatever the answer holds.

#include "home/devicekey.h"
#include "sync/carry.h"
#include "sync/refreshcycle.h"
#include "sync/rowreaders.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void readEverything(JsonField value)
{
    (void)readMessages(value);
    (void)readNotes(value);
    (void)readMembers(value);
    (void)readMapHits(value);
    (void)readMovies(value);
    (void)readEvents(value);
    if (readDirRows(value).size() > rowLimits::dirRows)
        std::abort();
    for (const Story &story : readStories(value))
        if (story.body.size() > 4 * rowLimits::storyBody) // a character is at most a few code units
            std::abort();
}

bool installKeyOnce()
{
    Pocket pocket;
    pocket.devicePrivate = QStringLiteral("HH5SmgPUa/GIIE63lTrGDXHoL1ykGdBju0aPEuU3nFg=");
    pocket.devicePublic = QStringLiteral("unused by the reader");
    installDeviceKey(pocket);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // With a key in the slot the message reader tries every box it meets.
    static const bool installed = installKeyOnce();
    (void)installed;
    const QByteArray body(reinterpret_cast<const char *>(data), qsizetype(size));
    const AnswerJson answer = AnswerJson::parse(body);
    for (const char *key : {"results", "messages", "notes", "members", "directory", "news", "stories", "games", "items", "movies",
                            "events", "shares"})
        readEverything(answer.value(key));
    const CarryResult carry = readCarry(answer);
    Pocket pocket;
    pocket.messages = carry.messages;
    pocket.notes = carry.notes;
    (void)applyCarry(pocket, carry);
    // The radio's short status is still read with the JSON reader.
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (document.isObject())
        (void)radioLine(document.object());
    return 0;
}
