// SPDX-License-Identifier: MIT
#pragma once

// The crypto of a person box done with nothing but OpenSSL calls: the
// baselines the phone's own sealing and opening are measured against.

#include <openssl/types.h>

#include <array>
#include <cstdint>

/** ECDH between the two keys, then HKDF-SHA256 with the box label: the box's AES key. */
bool bareBoxKey(EVP_PKEY *own, EVP_PKEY *peer, std::array<unsigned char, 32> &key);
