// SPDX-License-Identifier: MIT
// Any JSON object decodes to a copy, and a decoded copy is a fixed point of
// writing and reading back: otherwise every reopen would silently change
// what the phone keeps.

#include "fakes.h"
#include "memorystore.h"

#include "copy/pocketform.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    MemoryStore store;
    SecureItems items(store);
    ScriptedRandom random({0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22});

    const QJsonObject written = encodePocket(decodePocket(document.object(), items, random));
    const QJsonObject rewritten = encodePocket(decodePocket(written, items, random));
    if (written != rewritten)
        std::abort();
    return 0;
}
