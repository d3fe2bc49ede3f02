// SPDX-License-Identifier: MIT
// Whatever sits in the vault item, opening must end in a result, never in a
// crash: the item survives app updates and may have been written by any
// older build. Records that parse cost a full 310,000-iteration PBKDF2 each,
// so this target runs slowly by design.

#include "fakes.h"
#include "memorypreferences.h"
#include "memorystore.h"

#include "copy/vault.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    MemoryStore store;
    MemoryPreferences preferences;
    ScriptedRandom random({0x3a, 0x91, 0x07, 0xc4, 0x5e, 0x22});
    store.put(account::vault, QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    Vault vault(store, preferences, random);
    (void)vault.openVault(QStringLiteral("x"));
    return 0;
}
