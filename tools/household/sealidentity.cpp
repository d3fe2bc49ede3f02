// SPDX-License-Identifier: MIT
#include "sealidentity.h"

#include "platform/base64.h"
#include "platform/p256.h"

#include <QCryptographicHash>
#include <QFile>

// Each call makes a new key and writes nothing, so the key and its words differ from run to run.
Result<ossl::PKey> freshSealKey()
{
    return p256::generateKey();
}

// When the file exists, the key is only read, and a bad file is an error rather than a reason to
// replace it. When the file does not exist, a new key is generated and stored, and then returned.
Result<ossl::PKey> sealKeyFromFile(const QString &path)
{
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return PlatformError{u"cannot read the seal key file %1: %2"_qs.arg(path, file.errorString())};
        QByteArray text = file.readAll().trimmed();
        auto raw = decodeBase64(QString::fromLatin1(text));
        // The base64 text holds the secret, so it is wiped as soon as it is decoded, whether or
        // not decoding worked.
        OPENSSL_cleanse(text.data(), std::size_t(text.size()));
        // The file must decode to exactly scalarSize bytes. Extra bytes or missing bytes are
        // refused, so they are never padded or cut.
        if (!raw || raw->size() != qsizetype(p256::scalarSize))
            return PlatformError{u"the seal key file %1 does not hold base64 of a 32-byte key"_qs.arg(path)};
        const SecretBytes scalar = SecretBytes::fromByteArray(*raw);
        // The decoded copy is wiped once the SecretBytes holds the scalar, which leaves that
        // scalar as the only live copy.
        OPENSSL_cleanse(raw->data(), std::size_t(raw->size()));
        return p256::privateKeyFromScalar(scalar.span());
    }

    auto key = p256::generateKey();
    if (!key)
        return key.error();
    auto scalar = p256::rawScalar(key->get());
    if (!scalar)
        return scalar.error();
    // Owner-only before a byte of the key is written.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return PlatformError{u"cannot create the seal key file %1: %2"_qs.arg(path, file.errorString())};
    // The trailing newline is removed again by trimmed() when the file is read back.
    QByteArray text = toByteArray(scalar->span()).toBase64() + '\n';
    // A short write and a failed flush both count as failure, and the buffer is wiped before
    // either result is reported.
    const bool written = file.write(text) == text.size() && file.flush();
    OPENSSL_cleanse(text.data(), std::size_t(text.size()));
    if (!written)
        return PlatformError{u"cannot write the seal key file %1: %2"_qs.arg(path, file.errorString())};
    return key;
}

QStringList wordsForKey(const QByteArray &publicDer)
{
    // Thirty-two words, so each digest byte picks one of them by its value modulo 32.
    static const QStringList list = {
        u"apple"_qs,  u"birch"_qs,  u"candle"_qs, u"dune"_qs,   u"ember"_qs,  u"fern"_qs,   u"garnet"_qs, u"harbor"_qs,
        u"island"_qs, u"juniper"_qs, u"kettle"_qs, u"lantern"_qs, u"meadow"_qs, u"nutmeg"_qs, u"orchard"_qs, u"pebble"_qs,
        u"quilt"_qs,  u"river"_qs,  u"saffron"_qs, u"thistle"_qs, u"umber"_qs, u"violet"_qs, u"willow"_qs, u"yarrow"_qs,
        u"acorn"_qs,  u"bramble"_qs, u"cedar"_qs, u"dahlia"_qs, u"elm"_qs,    u"fjord"_qs,  u"glacier"_qs, u"hazel"_qs,
    };
    const QByteArray digest = QCryptographicHash::hash(publicDer, QCryptographicHash::Sha256);
    QStringList words;
    // The first six digest bytes give the six words. Words can repeat, and the same DER always
    // gives the same six. For example, a byte of 37 gives 37 % 32 = 5, which is "fern".
    for (int i = 0; i < 6; ++i)
        words.append(list[std::uint8_t(digest[i]) % list.size()]);
    return words;
}

SealIdentity sealIdentity(ossl::PKey key, const QStringList &words)
{
    const QByteArray der = p256::publicKeyDer(key.get());
    // Words passed in are shown as given. Only an empty list is replaced by the words derived from
    // the key.
    QStringList shown = words.isEmpty() ? wordsForKey(der) : words;
    return {std::move(key), encodeBase64(der), std::move(shown)};
}
