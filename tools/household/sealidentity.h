// SPDX-License-Identifier: MIT
#pragma once

// The computer's own key, which phones learn from /api/seal at admission and
// use to recognise the same computer later, and the six words it shows.

#include "platform/error.h"
#include "platform/openssl.h"

#include <QString>
#include <QStringList>

struct SealIdentity {
    ossl::PKey key;
    QString publicText; // base64 DER SubjectPublicKeyInfo
    QStringList words;  // six
};

/** A fresh key for this run only. */
Result<ossl::PKey> freshSealKey();

/**
 * The key kept in `path` (base64 of the 32-byte scalar), so the computer
 * stays the same one across runs; a new key is written there (0600) when the
 * file does not exist.
 */
Result<ossl::PKey> sealKeyFromFile(const QString &path);

/** Six words drawn from the key, so a kept key keeps its words. */
QStringList wordsForKey(const QByteArray &publicDer);

SealIdentity sealIdentity(ossl::PKey key, const QStringList &words);
