// SPDX-License-Identifier: MIT
#pragma once

// The crypto of a person box done with nothing but OpenSSL calls: the
// baselines the phone's own sealing and opening are measured against.

#include "platform/openssl.h"

#include <QByteArray>

#include <openssl/types.h>

#include <array>
#include <cstdint>

/** ECDH between the two keys, then HKDF-SHA256 with the box label: the box's AES key. */
bool bareBoxKey(EVP_PKEY *own, EVP_PKEY *peer, std::array<unsigned char, 32> &key);

/** A public key read from its DER bytes; empty when they are not one. */
ossl::PKey readDer(const QByteArray &der);

/** One person box with nothing but OpenSSL calls, to a key already read: a one-time key, the box key, AES-GCM. */
bool bareSeal(EVP_PKEY *member, const QByteArray &plain);

/** One ECDSA signature over SHA-256 with a key already built. */
bool bareSign(EVP_PKEY *key, const QByteArray &text);

/** Opens one person box with nothing but OpenSSL calls: the sender's point read, the box key, AES-GCM; false when it is not for `own`. */
bool bareOpen(EVP_PKEY *own, const QByteArray &box);
