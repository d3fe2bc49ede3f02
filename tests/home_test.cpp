// SPDX-License-Identifier: MIT
// The home: which screen the phone starts on, the device key of the open
// copy, opening on a worker, and sealing saves that come faster than a seal.

#include "copy/pocketform.h"
#include "copy/pocketjson.h"
#include "copy/vault.h"
#include "home/devicekey.h"
#include "home/phonehome.h"
#include "home/sealqueue.h"
#include "fakes.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "platform/base64.h"

#include <QMutex>
#include <QSignalSpy>
#include <QThreadPool>

#include <QCoroTask>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// GoogleTest prints a QString through this when a comparison fails, showing the text in quotes as
// UTF-8 rather than as raw bytes.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// Every seal and open in the file uses this passcode. The wrong case below differs from it only in
// the last digit.
const QString passcode = u"2468"_qs;

// Fills byte i with first + i. For example, countingBytes(3, 1) gives 01 02 03. Key texts of 31,
// 32 and 33 bytes made this way differ only in their length.
QByteArray countingBytes(int size, char first)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char(first + i);
    return bytes;
}

// The 32-byte private scalar that every copy from copyNamed carries. The opening tests expect
// exactly these bytes in the slot after a right passcode.
const QByteArray devicePrivateBytes = countingBytes(32, 1);

// Only the name changes between copies, so a sealed record can be told apart by opening it and
// reading its name. The device key fields are usable ones, so opening such a copy fills the key
// slot.
Pocket copyNamed(const QString &name)
{
    Pocket pocket;
    pocket.mac = u"3e:91:07:c4:5b:d2"_qs;
    pocket.name = name;
    pocket.devicePrivate = encodeBase64(devicePrivateBytes);
    pocket.devicePublic = u"MFkwEwYHKoZIzj0CAQ=="_qs;
    pocket.members = {{.name = u"Ada"_qs, .active = true}};
    return pocket;
}

/** One record sealed under passcode, made once: every seal costs a derivation. */
const QByteArray &sealedRecord()
{
    // A function-local static runs this lambda once per process, in whichever test first asks for
    // it. That test is the one charged if the seal's EXPECT fails, and the record is then empty.
    static const QByteArray record = [] {
        MemoryStore store;
        MemoryPreferences preferences;
        Vault vault(store, preferences);
        EXPECT_TRUE(vault.sealVault(passcode, copyNamed(u"Kitchen phone"_qs)).ok());
        return store.get(account::vault).value_or(QByteArray());
    }();
    return record;
}

/** What a record opens to, on a phone of its own. */
QString nameSealedIn(const QByteArray &record)
{
    // Uses a fresh store and preferences, so a record is judged only by its own bytes and not by
    // any state of the phone that wrote it.
    MemoryStore store;
    MemoryPreferences preferences;
    store.put(account::vault, record);
    Vault vault(store, preferences);
    auto opened = vault.openVault(passcode);
    EXPECT_TRUE(opened.ok());
    // Gives an empty name when opening fails; the EXPECT above has already recorded the failure.
    return opened ? opened->name : QString();
}

/** A memory store that also keeps every vault record written, in order; written from workers. */
class RecordingStore final : public SecureStore
{
public:
    // Reads and removes pass straight through. Only update and add go through note, so only writes
    // the vault makes are recorded.
    StoreStatus copyMatching(const QString &s, const QString &a, QByteArray &v) override { return inner.copyMatching(s, a, v); }
    StoreStatus update(const QString &s, const QString &a, const QByteArray &v) override { return note(a, v, inner.update(s, a, v)); }
    StoreStatus add(const QString &s, const QString &a, const QByteArray &v) override { return note(a, v, inner.add(s, a, v)); }
    StoreStatus remove(const QString &s, const QString &a) override { return inner.remove(s, a); }

    // Returns a copy taken under the lock, so the test can walk the list while workers may still
    // append.
    QList<QByteArray> vaultWrites() const
    {
        QMutexLocker lock(&m_mutex);
        return m_vaultWrites;
    }

    // Public so that a test can seed or read the current record directly. A put on inner bypasses
    // note and is never counted as a write.
    MemoryStore inner;

private:
    // Records a value only when the write succeeded and targeted the vault account. The status is
    // returned unchanged, so the wrapper never alters what the vault sees.
    StoreStatus note(const QString &account, const QByteArray &value, StoreStatus status)
    {
        if (status == StoreStatus::Success && account == account::vault) {
            QMutexLocker lock(&m_mutex);
            m_vaultWrites.append(value);
        }
        return status;
    }
    mutable QMutex m_mutex;
    QList<QByteArray> m_vaultWrites;
};

/** The slot is shared by the whole process: every test starts it with a key of no copy. */
class KeySlot : public ::testing::Test
{
protected:
    // The stale key lets each test tell whether the slot was replaced, emptied or left alone.
    // TearDown empties the slot so that no key leaks into the next test.
    void SetUp() override { deviceKeySlot().write(staleKey()); }
    void TearDown() override { deviceKeySlot().write(std::nullopt); }

    // Thirty-two equal bytes with a made-up public text: a key that no copy in this file carries.
    static DeviceKey staleKey() { return {SecretBytes::fromByteArray(QByteArray(32, '\x77')), u"stale public"_qs}; }
    // Turns the slot into a comparable, printable pair of raw private bytes and public text, or
    // nullopt when the slot is empty.
    static std::optional<std::pair<QByteArray, QString>> slotContents()
    {
        const auto key = deviceKeySlot().read();
        if (!key)
            return std::nullopt;
        return std::pair(toByteArray(key->raw.span()), key->publicB64);
    }
};

// --- the device key ---

struct KeyCase {
    const char *label;
    QString devicePrivate;
    QString devicePublic;
    // Whether installDeviceKey should fill the slot with this key. When false, the slot must end
    // up empty.
    bool usable;
};

// Printing only the label keeps GoogleTest's parameter output short.
void PrintTo(const KeyCase &c, std::ostream *os)
{
    *os << c.label;
}

class InstallDeviceKey : public KeySlot, public ::testing::WithParamInterface<KeyCase>
{
};

TEST_P(InstallDeviceKey, SlotHoldsAUsableKeyOrNothing)
{
    const KeyCase &c = GetParam();
    Pocket pocket;
    pocket.devicePrivate = c.devicePrivate;
    pocket.devicePublic = c.devicePublic;

    // The slot starts with staleKey, so a failed install that merely leaves the slot alone shows
    // up as a failure here.
    installDeviceKey(pocket);

    if (c.usable) {
        const auto expected = std::pair(decodeBase64(c.devicePrivate).value_or(QByteArray()), c.devicePublic);
        // Checks the table itself: every usable case must decode to exactly 32 bytes.
        EXPECT_EQ(expected.first.size(), 32);
        EXPECT_EQ(slotContents(), expected);
    } else {
        EXPECT_EQ(slotContents(), std::nullopt) << "the key of an earlier copy must not linger";
    }
}

const QString somePublic = u"MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQc="_qs;

// As the table shows, a key is usable only when its private text is padded standard base64 of
// exactly 32 bytes and its public text is not empty. The same 32 bytes are accepted in the
// standard alphabet and refused in the URL-safe one.
const KeyCase keyCases[] = {
    {"usable", encodeBase64(devicePrivateBytes), somePublic, true},
    {"usable_with_slashes", encodeBase64(QByteArray(32, '\xfb')), somePublic, true},
    {"private_31_bytes", encodeBase64(countingBytes(31, 1)), somePublic, false},
    {"private_33_bytes", encodeBase64(countingBytes(33, 1)), somePublic, false},
    {"private_empty", QString(), somePublic, false},
    {"private_not_base64", u"not base64 at all!"_qs, somePublic, false},
    {"private_url_safe", QString::fromLatin1(QByteArray(32, '\xfb').toBase64(QByteArray::Base64UrlEncoding)), somePublic, false},
    {"private_unpadded", QString::fromLatin1(devicePrivateBytes.toBase64(QByteArray::OmitTrailingEquals)), somePublic, false},
    {"public_empty", encodeBase64(devicePrivateBytes), QString(), false},
};

// The label becomes the test name, so labels use only letters, digits and underscores, as
// GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Table, InstallDeviceKey, ::testing::ValuesIn(keyCases), [](const auto &info) { return std::string(info.param.label); });

// A refresh leaves the slot alone when it holds the copy's key already: only the texts of that very key may say so.
TEST_F(KeySlot, HoldsOnlyTheKeyItsTextsMake)
{
    const QString privateText = encodeBase64(devicePrivateBytes);
    // Before any install the slot holds staleKey, written directly rather than built from texts.
    // Even its own bytes and public text must not match.
    EXPECT_FALSE(deviceKeySlot().holds(encodeBase64(QByteArray(32, '\x77')), u"stale public"_qs)) << "a key the slot never built";
    Pocket pocket;
    pocket.devicePrivate = privateText;
    pocket.devicePublic = somePublic;
    installDeviceKey(pocket);
    // The cases below mean nothing unless the install produced a key with a signer.
    ASSERT_TRUE(deviceKeySlot().read() && deviceKeySlot().read()->signer);

    const struct {
        const char *label;
        QString devicePrivate;
        QString devicePublic;
        bool holds;
    } cases[] = {
        {"the same texts", privateText, somePublic, true},
        {"another scalar", encodeBase64(QByteArray(32, '\xfb')), somePublic, false},
        {"another public text", privateText, somePublic + u"AA=="_qs, false},
        {"no public text", privateText, QString(), false},
        {"a private text that is not base64", u"not base64 at all!"_qs, somePublic, false},
    };
    // A change to either text gives false, and so does a private text that does not decode.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(deviceKeySlot().holds(c.devicePrivate, c.devicePublic), c.holds);
    }
    // Once the slot is emptied, even the texts that matched before give false.
    deviceKeySlot().write(std::nullopt);
    EXPECT_FALSE(deviceKeySlot().holds(privateText, somePublic)) << "an empty slot";
}

// --- opening on a worker ---

struct OpenCase {
    const char *label;
    QString passcode;
    bool opens;
};

void PrintTo(const OpenCase &c, std::ostream *os)
{
    *os << c.label;
}

class OpenCopy : public KeySlot, public ::testing::WithParamInterface<OpenCase>
{
};

// Wraps openCopy in a Task so that QCoro::waitFor can run it to the end in a plain test body.
QCoro::Task<std::optional<Result<Pocket>>> opening(Vault &vault, QString typed)
{
    co_return co_await openCopy(vault, std::move(typed));
}

TEST_P(OpenCopy, RightPasscodeInstallsTheKeyAndWrongOneLeavesTheSlot)
{
    const OpenCase &c = GetParam();
    MemoryStore store;
    MemoryPreferences preferences;
    store.put(account::vault, sealedRecord());
    Vault vault(store, preferences);

    // Blocks, processing events, until the open on its worker has finished and the coroutine has
    // resumed.
    const std::optional<Result<Pocket>> opened = QCoro::waitFor(opening(vault, c.passcode));
    ASSERT_TRUE(opened.has_value());

    if (c.opens) {
        ASSERT_TRUE(opened->ok()) << opened->error().description().toStdString();
        EXPECT_EQ((*opened)->name, u"Kitchen phone"_qs);
        // The slot holds the copy's own private bytes (devicePrivateBytes) next to its public
        // text.
        EXPECT_EQ(slotContents(), std::pair(devicePrivateBytes, (*opened)->devicePublic));
    } else {
        ASSERT_FALSE(opened->ok());
        EXPECT_TRUE(opened->error().isOrbin());
        EXPECT_EQ(opened->error().description(), vaultText::wrongPasscode);
        // A wrong passcode leaves staleKey exactly in place: the slot is neither cleared nor
        // overwritten.
        EXPECT_EQ(slotContents(), std::pair(toByteArray(staleKey().raw.span()), staleKey().publicB64));
    }
}

const OpenCase openCases[] = {
    {"right_passcode", passcode, true},
    {"wrong_passcode", u"2469"_qs, false},
};

INSTANTIATE_TEST_SUITE_P(Table, OpenCopy, ::testing::ValuesIn(openCases), [](const auto &info) { return std::string(info.param.label); });

// --- the screen at start ---

struct StartCase {
    const char *label;
    // A function rather than a value, so the costly sealedRecord derivation runs when its case
    // runs, not while the static table is built before any test.
    std::function<std::optional<QByteArray>()> record;
    PhoneHome::Screen screen;
    // Whether the store still holds the record after PhoneHome has looked at it at start.
    bool recordKept;
};

void PrintTo(const StartCase &c, std::ostream *os)
{
    *os << c.label;
}

class StartScreen : public ::testing::TestWithParam<StartCase>
{
};

TEST_P(StartScreen, FollowsTheStoredRecord)
{
    const StartCase &c = GetParam();
    MemoryStore store;
    MemoryPreferences preferences;
    const std::optional<QByteArray> record = c.record();
    if (record)
        store.put(account::vault, *record);
    Vault vault(store, preferences);

    // Constructing the home alone picks the screen. Every screen but Setup counts as locked, and
    // no start is online.
    PhoneHome home(vault);
    EXPECT_EQ(home.screen(), c.screen);
    EXPECT_EQ(home.locked(), c.screen != PhoneHome::Screen::Setup);
    EXPECT_FALSE(home.online());
    EXPECT_EQ(store.get(account::vault), c.recordKept ? record : std::nullopt);
}

std::function<std::optional<QByteArray>()> fixed(std::optional<QByteArray> text)
{
    return [text] { return text; };
}

// From this table: an empty store and an object without a box both lead to Setup, and the object
// is removed. Text that does not parse, or a JSON list, also leads to Setup, but is left in the
// store.
const StartCase startCases[] = {
    {"empty_store", fixed(std::nullopt), PhoneHome::Screen::Setup, false},
    {"sealed_copy", [] { return std::optional(sealedRecord()); }, PhoneHome::Screen::Unlock, true},
    {"object_without_box", fixed(R"({"salt":"AAAA","check":"AAAA"})"), PhoneHome::Screen::Setup, false},
    {"not_json", fixed("{\"box\":\"AAAA\""), PhoneHome::Screen::Setup, true},
    {"list", fixed("[1]"), PhoneHome::Screen::Setup, true},
};

INSTANTIATE_TEST_SUITE_P(Table, StartScreen, ::testing::ValuesIn(startCases), [](const auto &info) { return std::string(info.param.label); });

TEST(HomeTransitions, UnlockingOpensTheTabsOffline)
{
    MemoryStore store;
    MemoryPreferences preferences;
    store.put(account::vault, sealedRecord());
    Vault vault(store, preferences);
    PhoneHome home(vault);
    ASSERT_EQ(home.screen(), PhoneHome::Screen::Unlock);
    QSignalSpy changed(&home, &PhoneHome::changed);

    // onOpen comes from the unlock screen, so the tabs open while the home stays locked and
    // offline.
    home.onOpen(copyNamed(u"Kitchen phone"_qs), passcode);
    EXPECT_EQ(home.screen(), PhoneHome::Screen::Tabs);
    EXPECT_TRUE(home.locked());
    EXPECT_FALSE(home.online());
    EXPECT_EQ(home.passcode(), passcode);
    EXPECT_GE(changed.count(), 1);
}

TEST(HomeTransitions, AdmissionOpensTheTabsOnline)
{
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    PhoneHome home(vault);
    ASSERT_EQ(home.screen(), PhoneHome::Screen::Setup);
    QSignalSpy changed(&home, &PhoneHome::changed);

    // onReady comes after admission, so the same tabs open online.
    home.onReady(copyNamed(u"Kitchen phone"_qs), passcode);
    EXPECT_EQ(home.screen(), PhoneHome::Screen::Tabs);
    EXPECT_TRUE(home.locked());
    EXPECT_TRUE(home.online());
    EXPECT_EQ(home.passcode(), passcode);
    EXPECT_GE(changed.count(), 1);
}

// --- saves faster than seals ---

/**
 * Hands in five saves at once, waits until the queue settles and every worker
 * is done, then checks the records written: in save order, ending with the last.
 */
void expectLastSaveWins(RecordingStore &store, SealQueue &queue, const std::function<void(Pocket)> &save)
{
    // The spy is made before the saves so that a settled signal sent early is not missed.
    QSignalSpy settled(&queue, &SealQueue::settled);
    for (int i = 1; i <= 5; ++i)
        save(copyNamed(u"copy %1"_qs.arg(i)));
    // The seals run on workers, so right after five saves at least one is still pending.
    EXPECT_FALSE(queue.idle());

    // Two minutes leaves room for several slow key derivations in a row.
    ASSERT_TRUE(settled.wait(120'000));
    // settled can arrive while a worker is still unwinding. Waiting for the pool and then
    // delivering queued events lets idle() and the store show their final state.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_TRUE(queue.idle());

    const QList<QByteArray> writes = store.vaultWrites();
    ASSERT_FALSE(writes.isEmpty());
    // Five saves but fewer writes: a save queued behind a running seal is dropped when a newer one
    // arrives.
    EXPECT_LT(writes.size(), 5) << "a save waiting behind a seal is replaced by the next";
    int previous = 0;
    for (const QByteArray &record : writes) {
        const QString name = nameSealedIn(record);
        // "copy " is five characters, so for example "copy 3".mid(5) is "3", which gives 3. A
        // record that fails to open gives 0 and breaks the order check.
        const int index = name.mid(5).toInt();
        // The order must strictly increase from 0, so no older copy may be written after a newer
        // one.
        EXPECT_GT(index, previous) << "an older copy was written after " << previous;
        previous = index;
    }
    EXPECT_EQ(previous, 5);
    // Besides the last recorded write, the record actually left in the store must open to the
    // fifth copy.
    EXPECT_EQ(nameSealedIn(store.inner.get(account::vault).value_or(QByteArray())), u"copy 5"_qs);
}

TEST(SealQueueOrder, QueueEndsWithTheLastCopy)
{
    RecordingStore store;
    MemoryPreferences preferences;
    Vault vault(store, preferences);
    SealQueue queue(vault);
    // Drives the queue directly. The next test sends the same saves through the home.
    expectLastSaveWins(store, queue, [&](Pocket pocket) { queue.seal(std::move(pocket), passcode); });
}

TEST(SealQueueOrder, HomeSavesEndWithTheLastCopy)
{
    RecordingStore store;
    MemoryPreferences preferences;
    // Seeded through inner, so the starting record is not counted among the writes.
    store.inner.put(account::vault, sealedRecord());
    Vault vault(store, preferences);
    PhoneHome home(vault);
    home.onOpen(copyNamed(u"Kitchen phone"_qs), passcode);

    expectLastSaveWins(store, home.sealQueue(), [&](Pocket pocket) {
        const QString name = pocket.name;
        home.save(std::move(pocket));
        // The home's open copy changes as soon as save returns, before any seal is done.
        EXPECT_EQ(home.pocket()->name, name) << "the open copy changes at once";
    });
}

// --- a seal that fails ---

struct SealFailureCase {
    const char *label;
    // Chooses which of two failures breaks the first seal.
    bool storeRefuses; // else no random bytes for the salt
};

void PrintTo(const SealFailureCase &c, std::ostream *os)
{
    *os << c.label;
}

class SealAfterAFailure : public ::testing::TestWithParam<SealFailureCase>
{
protected:
    // Switches on or off only the failure this case chose, either the store's writes or the random
    // source.
    void setFailing(bool failing)
    {
        if (GetParam().storeRefuses)
            store.failWrites = failing;
        else
            random.fail = failing;
    }

    MemoryStore store;
    MemoryPreferences preferences;
    ScriptedRandom random{{0x13, 0x57, 0x9b, 0xdf}};
};

TEST_P(SealAfterAFailure, TheNextSaveWritesTheWholeCopy)
{
    store.put(account::vault, sealedRecord());
    Vault vault(store, preferences, random);
    PhoneHome home(vault);
    home.onOpen(copyNamed(u"Kitchen phone"_qs), passcode);
    QSignalSpy settled(&home.sealQueue(), &SealQueue::settled);

    setFailing(true);
    // The failed seal is silent: the queue still settles, the copy in memory keeps the new name,
    // and the store keeps the earlier record byte for byte.
    home.save(copyNamed(u"never sealed"_qs));
    ASSERT_TRUE(settled.wait(120'000));
    EXPECT_TRUE(home.sealQueue().idle());
    // Silent: the copy in memory stays as saved, the store keeps the last copy sealed.
    EXPECT_EQ(home.pocket()->name, u"never sealed"_qs);
    EXPECT_EQ(store.get(account::vault), sealedRecord());

    setFailing(false);
    // Fields beyond copyNamed's are filled in, so the byte-for-byte JSON comparison shows the next
    // seal writes all of them. The outbox item carries an id, because an item without one is given
    // a fresh random id when read.
    Pocket whole = copyNamed(u"Kitchen phone, later"_qs);
    whole.door = u"http://192.168.1.20:4782"_qs;
    whole.notes = {{.name = u"Ada"_qs, .text = u"milk and eggs"_qs, .time = u"on this phone"_qs}};
    whole.outbox = {{.id = u"7f3a"_qs, .kind = u"note"_qs, .text = u"milk and eggs"_qs}};
    home.save(whole);
    ASSERT_TRUE(settled.wait(120'000)) << "the queue went on after the failed seal";
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_TRUE(home.sealQueue().idle());

    // Opened through the vault again, so the comparison covers what was actually written, not the
    // copy held in memory.
    const Result<Pocket> sealed = vault.openVault(passcode);
    ASSERT_TRUE(sealed.ok()) << sealed.error().description().toStdString();
    EXPECT_EQ(writePocketJson(*sealed), writePocketJson(whole));
}

const SealFailureCase sealFailureCases[] = {
    {"store_refuses_the_write", true},
    {"no_random_bytes", false},
};

INSTANTIATE_TEST_SUITE_P(Table, SealAfterAFailure, ::testing::ValuesIn(sealFailureCases),
                         [](const auto &info) { return std::string(info.param.label); });

/** The unlock as its screen runs it: open on a worker, then hand the copy to the home. */
QCoro::Task<> unlockInto(PhoneHome &home, QString typed)
{
    PhoneHome *target = &home;
    // Resumes once the derivation on its worker is done. The home gets the copy and the typed
    // passcode only when a result came back.
    auto opened = co_await openCopy(target->vault(), typed);
    if (opened)
        target->onOpen(std::move(opened).value(), typed);
}

TEST(HomeSettle, WorkOnWorkersEndsBeforeTheVaultAndItsStoreGo)
{
    struct Case {
        const char *what;
        bool unlock;
        bool save;
    };
    // Closed at once after the press: the derivation is still on its worker.
    const Case cases[] = {{"an unlock", true, false}, {"a save", false, true}, {"both", true, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // On the heap, so that a worker still reading them after they go is caught as a use after free.
        auto store = std::make_unique<MemoryStore>();
        auto preferences = std::make_unique<MemoryPreferences>();
        store->put(account::vault, sealedRecord());
        auto vault = std::make_unique<Vault>(*store, *preferences);
        auto home = std::make_unique<PhoneHome>(*vault);
        if (c.save)
            home->onOpen(copyNamed(u"Kitchen phone"_qs), passcode);
        // Keeps the unlock's task in scope for the whole case, past the settle.
        std::optional<QCoro::Task<>> unlocking;
        if (c.unlock)
            unlocking.emplace(unlockInto(*home, passcode));
        if (c.save)
            home->save(copyNamed(u"saved at the close"_qs));
        // Makes sure the work really is running on a worker; otherwise the settle below would
        // prove nothing.
        ASSERT_TRUE(QThreadPool::globalInstance()->activeThreadCount() > 0) << "the work is on its worker";

        // settle must wait for every worker and deliver their results. The checks that follow show
        // that the unlock reached the home and the final save reached the store.
        home->settle();

        EXPECT_EQ(QThreadPool::globalInstance()->activeThreadCount(), 0);
        EXPECT_TRUE(home->sealQueue().idle());
        if (c.unlock) {
            // The finished unlock came back to the home before it went.
            ASSERT_TRUE(home->pocket().has_value());
            EXPECT_EQ(home->pocket()->name, u"Kitchen phone"_qs);
        }
        if (c.save)
            EXPECT_EQ(nameSealedIn(store->get(account::vault).value_or(QByteArray())), u"saved at the close"_qs);
        // Freed in order of use: the home first, then the vault it uses, then the preferences and
        // store the vault reads.
        home.reset();
        vault.reset();
        preferences.reset();
        store.reset();
        // This test has no KeySlot fixture, and an unlock installs a key, so the slot is emptied
        // here by hand.
        deviceKeySlot().write(std::nullopt);
    }
}

} // namespace
