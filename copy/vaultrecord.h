// SPDX-License-Identifier: MIT
#pragma once

// The vault record read where it lies. The record is megabytes of base64 in
// one flat JSON object; building a document of it only to find "box", or to
// take its three strings out again, copies every byte several times.

#include <QByteArrayView>

#include <optional>

/** What a scan found: the top-level keys that matter, with the raw bytes of their plain string values. */
struct VaultRecordScan {
    bool hasBox = false;
    // Set when the key's value is a string without escapes, and the key appears once.
    // The bytes may reach beyond ASCII: the JSON reader would read those otherwise.
    std::optional<QByteArrayView> salt;
    std::optional<QByteArrayView> check;
    std::optional<QByteArrayView> box;
};

/**
 * Scans a record that is one JSON object whose values are all strings, with
 * nothing before or after it but JSON white space. None for anything else,
 * valid or not (nested values, numbers, surrogate escapes, a byte-order
 * mark): the caller then hands the text to the JSON reader, whose
 * verdict stands. The bytes must be UTF-8.
 */
std::optional<VaultRecordScan> scanVaultRecord(QByteArrayView record);
