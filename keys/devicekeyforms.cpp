// SPDX-License-Identifier: MIT
#include "devicekeyforms.h"

#include "platform/base64.h"
#include "platform/p256.h"
#include "platform/secretbytes.h"

namespace {

// A draw of 32 bytes is zero or not below the group order about once in
// 2^32; a source that keeps giving such draws is not a random source.
constexpr int scalarDraws = 8;

} // namespace

Result<DeviceKeyTexts> makeDeviceKey(RandomSource &random)
{
    SecretBytes scalar(p256::scalarSize);
    for (int draw = 0; draw < scalarDraws; ++draw) {
        if (!random.fill(std::span(scalar.data(), scalar.size())))
            return OrbinError{deviceKeyText::cannotMake};
        // Out of range draws are refused by the import and drawn again.
        auto key = p256::privateKeyFromScalar(scalar.span());
        if (!key)
            continue;
        return DeviceKeyTexts{encodeBase64(toByteArray(scalar.span())), encodeBase64(p256::publicKeyDer(key->get()))};
    }
    return OrbinError{deviceKeyText::cannotMake};
}
