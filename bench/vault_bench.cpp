// SPDX-License-Identifier: MIT
// Unlocking and saving a large copy (largecopy.h: a 15 MB vault record in
// the desktop file store) against the bare path over the same record
// format: the store's read, the JSON reader on the record, base64, the same
// PBKDF2 as the vault's (the one part both must pay in full), AES-GCM
// straight from OpenSSL, the JSON reader on the plaintext (and
// for saving the JSON writer on the copy's document, AES-GCM, base64, the
// record's JSON and the store's write). Both run alternately in each
// iteration; the ratio is of their means. Peak memory is measured for one
// run of each in a child process of its own: the most resident memory above
// what the child held when it started, with the heap's free memory handed
// back first and large blocks always mapped fresh, so that neither path
// hides in memory an earlier run left behind.
//
// Goals: unlock_ratio <= 1.2, save_ratio <= 1.2, peak memory ratio <= 1.3.

#include "copy/pocketform.h"
#include "copy/vault.h"
#include "largecopy.h"
#include "memorypreferences.h"
#include "platform/filesecurestore.h"
#include "platform/pbkdf2.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "qtbenchmarkmain.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>

namespace {

const QString passcode = u"correct horse 1234"_qs;
const QString service = u"orbin.phone"_qs;
const QString vaultAccount = u"orbin.phone.vault"_qs;

/** A file store in a folder of its own holding the large copy's record. */
struct SealedStore {
    QTemporaryDir folder;
    FileSecureStore store{folder.path()};
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    Pocket pocket = largeCopy();
    bool sealed = vault.sealVault(passcode, pocket).ok();
};

SealedStore &sealedStore()
{
    static SealedStore sealed;
    return sealed;
}

/** The derivation itself is the same on both paths: what is compared is everything around it. */
std::array<unsigned char, 64> bareDerive(const QByteArray &salt)
{
    std::array<unsigned char, 64> material{};
    const auto derived = pbkdf2HmacSha256(passcode.toUtf8(), salt, 310'000, material.size());
    if (derived)
        std::memcpy(material.data(), derived->data(), material.size());
    return material;
}

/** The bare unlock: read, JSON, base64, PBKDF2, AES-GCM, JSON. */
bool bareUnlock(SecureStore &store)
{
    QByteArray record;
    if (store.copyMatching(service, vaultAccount, record) != StoreStatus::Success)
        return false;
    const QJsonObject object = QJsonDocument::fromJson(record).object();
    const QByteArray salt = QByteArray::fromBase64(object.value(u"salt").toString().toLatin1());
    const QByteArray box = QByteArray::fromBase64(object.value(u"box").toString().toLatin1());
    const auto material = bareDerive(salt);
    const auto *bytes = reinterpret_cast<const unsigned char *>(box.constData());
    const int textSize = int(box.size()) - 28;
    QByteArray plain(textSize, Qt::Uninitialized);
    EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    const bool opened = EVP_DecryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, material.data(), bytes) == 1
                        && EVP_DecryptUpdate(cipher, reinterpret_cast<unsigned char *>(plain.data()), &written, bytes + 12, textSize) == 1
                        && EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_TAG, 16, const_cast<unsigned char *>(bytes + 12 + textSize)) == 1
                        && EVP_DecryptFinal_ex(cipher, reinterpret_cast<unsigned char *>(plain.data()) + written, &last) == 1;
    EVP_CIPHER_CTX_free(cipher);
    const QJsonDocument copy = QJsonDocument::fromJson(plain);
    return opened && copy.isObject();
}

/** The bare save: the copy's document written as JSON, AES-GCM, base64, the record's JSON, the store's write. */
bool bareSave(SecureStore &store, const QJsonObject &copy)
{
    unsigned char salt[16];
    unsigned char nonce[12];
    RAND_bytes(salt, sizeof salt);
    RAND_bytes(nonce, sizeof nonce);
    const auto material = bareDerive(QByteArray(reinterpret_cast<const char *>(salt), sizeof salt));
    const QByteArray plain = QJsonDocument(copy).toJson(QJsonDocument::Compact);
    QByteArray box(int(plain.size()) + 28, Qt::Uninitialized);
    auto *out = reinterpret_cast<unsigned char *>(box.data());
    std::memcpy(out, nonce, 12);
    EVP_CIPHER_CTX *cipher = EVP_CIPHER_CTX_new();
    int written = 0;
    int last = 0;
    const bool sealed = EVP_EncryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, material.data(), nonce) == 1
                        && EVP_EncryptUpdate(cipher, out + 12, &written, reinterpret_cast<const unsigned char *>(plain.constData()), int(plain.size())) == 1
                        && EVP_EncryptFinal_ex(cipher, out + 12 + written, &last) == 1
                        && EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, 16, out + 12 + plain.size()) == 1;
    EVP_CIPHER_CTX_free(cipher);
    const QJsonObject record{{u"salt"_qs, QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(salt), 16).toBase64())},
                             {u"check"_qs, QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(material.data()) + 32, 32).toBase64())},
                             {u"box"_qs, QString::fromLatin1(box.toBase64())}};
    return sealed && store.update(service, vaultAccount, QJsonDocument(record).toJson(QJsonDocument::Compact)) == StoreStatus::Success;
}

template<typename Ours, typename Bare>
void alternate(benchmark::State &state, Ours ours, Bare bare, const char *ratioName)
{
    double oursSeconds = 0;
    double bareSeconds = 0;
    QElapsedTimer clock;
    for (auto _ : state) {
        clock.start();
        const bool oursDone = ours();
        const double one = double(clock.nsecsElapsed()) / 1e9;
        oursSeconds += one;
        state.SetIterationTime(one);
        clock.start();
        const bool bareDone = bare();
        bareSeconds += double(clock.nsecsElapsed()) / 1e9;
        if (!oursDone || !bareDone) {
            state.SkipWithError("a path failed");
            return;
        }
    }
    state.counters["ours_ms"] = oursSeconds / double(state.iterations()) * 1e3;
    state.counters["bare_ms"] = bareSeconds / double(state.iterations()) * 1e3;
    state.counters[ratioName] = oursSeconds / bareSeconds;
}

void BM_UnlockLargeCopy(benchmark::State &state)
{
    SealedStore &s = sealedStore();
    if (!s.sealed) {
        state.SkipWithError("the large copy was not sealed");
        return;
    }
    alternate(
        state, [&s] { return s.vault.openVault(passcode).ok(); }, [&s] { return bareUnlock(s.store); }, "unlock_ratio");
}
BENCHMARK(BM_UnlockLargeCopy)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SaveLargeCopy(benchmark::State &state)
{
    SealedStore &s = sealedStore();
    const QJsonObject document = encodePocket(s.pocket);
    alternate(
        state, [&s] { return s.vault.sealVault(passcode, s.pocket).ok(); }, [&s, &document] { return bareSave(s.store, document); }, "save_ratio");
}
BENCHMARK(BM_SaveLargeCopy)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

long statusKiB(const char *field)
{
    QFile status(u"/proc/self/status"_qs);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLong();
    return -1;
}

/** The most memory one run of `path` holds above what its child process started with, in KiB. */
long peakKiB(const std::function<bool()> &path)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        malloc_trim(0);
        QFile clear(u"/proc/self/clear_refs"_qs);
        // "5" sets the peak back to what is resident now.
        const bool reset = clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
        clear.close();
        const long before = statusKiB("VmRSS:");
        const bool done = path();
        const long peak = reset && done ? statusKiB("VmHWM:") - before : -1;
        (void)!write(pipeEnds[1], &peak, sizeof peak);
        _exit(0);
    }
    close(pipeEnds[1]);
    long peak = -1;
    if (read(pipeEnds[0], &peak, sizeof peak) != sizeof peak)
        peak = -1;
    close(pipeEnds[0]);
    waitpid(child, nullptr, 0);
    return peak;
}

void printPeaks()
{
    SealedStore &s = sealedStore();
    if (!s.sealed)
        return;
    QByteArray record;
    s.store.copyMatching(service, vaultAccount, record);
    const long ours = peakKiB([&s] { return s.vault.openVault(passcode).ok(); });
    const long bare = peakKiB([&s] { return bareUnlock(s.store); });
    const QJsonObject document = encodePocket(s.pocket);
    const long oursSave = peakKiB([&s] { return s.vault.sealVault(passcode, s.pocket).ok(); });
    const long bareSave_ = peakKiB([&s, &document] { return bareSave(s.store, document); });
    std::printf("record %.1f MiB; peak memory above start, unlock: ours %.1f MiB, bare %.1f MiB, ratio %.2f (goal <= 1.3); "
                "save: ours %.1f MiB, bare %.1f MiB, ratio %.2f\n",
                double(record.size()) / 1048576.0, double(ours) / 1024, double(bare) / 1024, bare > 0 ? double(ours) / double(bare) : -1.0,
                double(oursSave) / 1024, double(bareSave_) / 1024, bareSave_ > 0 ? double(oursSave) / double(bareSave_) : -1.0);
}

} // namespace

int main(int argc, char **argv)
{
    const int status = runQtBenchmarks(argc, argv, "unlock_ratio <= 1.2; save_ratio <= 1.2; peak memory of unlock <= 1.3x the bare path");
    if (status == 0)
        printPeaks();
    return status;
}
