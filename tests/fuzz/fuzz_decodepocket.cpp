// SPDX-License-Identifier: MIT
// Any stored text reads as the JSON reader reads it: the same copy when it
// is an object, the same error text when it is not JSON. A copy read is a
// fixed point of writing and reading back, byte for byte: otherwise every
// reopen would silently change what the phone keeps.

#include "fakes.h"
#include "memorystore.h"

#include "copy/pocketform.h"
#include "copy/pocketjson.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

/** The written form with the outbox ids left out: an item stored without one gets a fresh random id at every reading. */
QJsonObject comparable(Pocket pocket)
{
    for (OutItem &item : pocket.outbox)
        item.id.clear();
    return encodePocket(pocket);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    MemoryStore store;
    SecureItems items(store);
    ScriptedRandom random({0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22});
    const PocketReading reading = readPocketJson(text, items, random);

    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        if (reading.pocket || reading.jsonError != error.errorString())
            std::abort();
        return 0;
    }
    if (reading.jsonError || reading.pocket.has_value() != document.isObject())
        std::abort();
    if (!reading.pocket)
        return 0;
    MemoryStore otherStore;
    SecureItems otherItems(otherStore);
    ScriptedRandom otherRandom({0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22});
    if (comparable(*reading.pocket) != comparable(decodePocket(document.object(), otherItems, otherRandom)))
        std::abort();

    const QByteArray written = writePocketJson(*reading.pocket);
    const PocketReading again = readPocketJson(written, items, random);
    if (!again.pocket || writePocketJson(*again.pocket) != written)
        std::abort();
    return 0;
}
