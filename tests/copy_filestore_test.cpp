// SPDX-License-Identifier: MIT
// The desktop secure store: private modes, the item operations, refused
// names, and that a write cut short at any point leaves a whole value.

#include "copy/secureitems.h"
#include "copy/vault.h"
#include "memorypreferences.h"
#include "programsstart.h"
#include "platform/filesecurestore.h"
#include "platform/storelock.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/types.h>

// Lets googletest show a QString in a failure message as quoted UTF-8, so an empty text shows as
// two quotes rather than as a byte dump.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Prints the enumerator's name for each of the three statuses; a value outside them prints
// nothing.
void PrintTo(StoreStatus status, std::ostream *os)
{
    switch (status) {
    case StoreStatus::Success: *os << "Success"; return;
    case StoreStatus::ItemNotFound: *os << "ItemNotFound"; return;
    case StoreStatus::Failure: *os << "Failure"; return;
    }
}

namespace {

using WriteStep = FileSecureStore::WriteStep;

// The service name is also the name of the folder under the store root that holds its items, as
// serviceFolder shows.
const QString service = u"orbin.phone"_qs;

// Keeps the permission bits together with setuid, setgid and sticky, so the 0100600 of a regular
// file becomes 0600. A path that cannot be stat'ed gives 0xFFFF, which no such mask can equal, so
// a missing file fails the mode checks instead of passing them.
unsigned modeOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0xFFFF;
    return info.st_mode & 07777;
}

/** A private folder per test; the store lives in a subfolder it creates itself. */
struct StoreFolder {
    // The temporary folder and everything in it are removed when the StoreFolder goes out of
    // scope, so each case starts empty.
    QTemporaryDir dir;
    // Nothing creates this subfolder beforehand, so the tests see whether the store makes its own
    // folders.
    QString root() const { return dir.path() + u"/secure"_qs; }
    QString serviceFolder() const { return root() + u'/' + service; }
    // Hidden files are listed too and names come sorted, so expectations can be written as plain
    // ordered lists and a stray file of any name shows up.
    QStringList filesOfService() const { return QDir(serviceFolder()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    // Opens a fresh store on the same root, so the value comes from disk and not from the state of
    // the store under test. Failure counts as a test failure, while ItemNotFound yields no value.
    std::optional<QByteArray> read(const QString &account) const
    {
        FileSecureStore store(root());
        QByteArray value;
        const StoreStatus status = store.copyMatching(service, account, value);
        EXPECT_NE(status, StoreStatus::Failure) << account.toStdString();
        return status == StoreStatus::Success ? std::optional(value) : std::nullopt;
    }
};

// Reads each item both by copy and through StoredBytes, then replaces and moves it, checking that
// the held bytes never change.
TEST(FileStoreItems, MappedReadMatchesTheCopyAndOutlivesAReplacement)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> stored; // none: no item
    };
    // The last item is 3 * 4096 + 17 = 12305 bytes and spans four 4096-byte pages, so a read must
    // reach past page boundaries.
    const QList<Case> cases = {
        {"no item", std::nullopt},
        {"an empty item", QByteArray()},
        {"a short item", QByteArray("{\"box\":\"AAAA\"}")},
        {"an item of several pages", QByteArray(3 * 4096 + 17, 'q')},
    };
    for (const Case &c : cases) {
        StoreFolder folder;
        FileSecureStore store(folder.root());
        if (c.stored)
            ASSERT_EQ(store.add(service, u"item"_qs, *c.stored), StoreStatus::Success) << c.what;
        QByteArray copy;
        StoredBytes mapped;
        const StoreStatus copied = store.copyMatching(service, u"item"_qs, copy);
        // Both reads must agree on the status in every case, ItemNotFound included, before any
        // bytes are compared.
        EXPECT_EQ(store.readMatching(service, u"item"_qs, mapped), copied) << c.what;
        if (!c.stored)
            continue;
        EXPECT_EQ(mapped.view().toByteArray(), *c.stored) << c.what;
        // A write replaces the file; bytes read before it stay as they were.
        ASSERT_EQ(store.update(service, u"item"_qs, "replaced"), StoreStatus::Success) << c.what;
        EXPECT_EQ(mapped.view().toByteArray(), *c.stored) << c.what;
        // Moving hands the view on; the moved-from object is not read afterwards.
        StoredBytes moved = std::move(mapped);
        EXPECT_EQ(moved.view().toByteArray(), *c.stored) << c.what;
    }
}

// SecureItems works on text over the byte store. It must round-trip UTF-8, replace values, and
// keep an empty item apart from a missing one.
TEST(FileStoreItems, RoundTripThroughSecureItems)
{
    StoreFolder folder;
    FileSecureStore store(folder.root());
    SecureItems items(store);

    EXPECT_EQ(items.readSecureItem(account::vault), std::nullopt);
    // Accented and symbol characters take several bytes each in UTF-8, which catches a store that
    // mixes up characters and bytes.
    const QString first = QString::fromUtf8(R"({"salt":"crème ☕","box":"AAAA"})");
    ASSERT_TRUE(items.writeSecureItem(account::vault, first));
    EXPECT_EQ(items.readSecureItem(account::vault), first);
    ASSERT_TRUE(items.writeSecureItem(account::vault, u"second"_qs));
    EXPECT_EQ(items.readSecureItem(account::vault), u"second"_qs);
    ASSERT_TRUE(items.writeSecureItem(account::link, QString()));
    EXPECT_EQ(items.readSecureItem(account::link), QString()) << "an empty item still exists";

    // a second store on the same folder sees the same items
    FileSecureStore other(folder.root());
    // A second store instance must hold no state of its own that hides what the first one wrote.
    SecureItems otherItems(other);
    EXPECT_EQ(otherItems.readSecureItem(account::vault), u"second"_qs);

    // Removing one account leaves the other account's item untouched, as seen from the second
    // store.
    items.deleteSecureItem(account::vault);
    EXPECT_EQ(items.readSecureItem(account::vault), std::nullopt);
    EXPECT_EQ(otherItems.readSecureItem(account::link), QString());
}

// Add refuses an existing item with Failure, not ItemNotFound, while update and remove refuse a
// missing one with ItemNotFound.
TEST(FileStoreItems, UpdateNeedsAnItemAndAddNeedsNone)
{
    StoreFolder folder;
    FileSecureStore store(folder.root());

    EXPECT_EQ(store.update(service, u"item"_qs, "new"), StoreStatus::ItemNotFound);
    EXPECT_EQ(folder.read(u"item"_qs), std::nullopt) << "a refused update creates nothing";
    EXPECT_EQ(store.remove(service, u"item"_qs), StoreStatus::ItemNotFound);

    EXPECT_EQ(store.add(service, u"item"_qs, "first"), StoreStatus::Success);
    // The refused add must leave the first value in place, as the next read shows.
    EXPECT_EQ(store.add(service, u"item"_qs, "second"), StoreStatus::Failure);
    EXPECT_EQ(folder.read(u"item"_qs), QByteArray("first"));
    EXPECT_EQ(store.update(service, u"item"_qs, "third"), StoreStatus::Success);
    EXPECT_EQ(folder.read(u"item"_qs), QByteArray("third"));

    EXPECT_EQ(store.remove(service, u"item"_qs), StoreStatus::Success);
    EXPECT_EQ(folder.read(u"item"_qs), std::nullopt);
    // After the remove the service folder is empty, so removing deletes the file rather than
    // emptying it.
    EXPECT_EQ(folder.filesOfService(), QStringList());
}

// --- private modes ---

struct ModeCase {
    const char *label;
    bool foldersExistOpen; // the folders and the item exist already with open modes
};

// Lets failure messages name the parameter by its label.
void PrintTo(const ModeCase &c, std::ostream *os)
{
    *os << c.label;
}

class PrivateModes : public ::testing::TestWithParam<ModeCase>
{
};

// Whether the store makes its folders or finds them open at 0777 with the item at 0666, one write
// must leave the folders at 0700 and the item at 0600.
TEST_P(PrivateModes, FoldersAre0700AndItems0600)
{
    StoreFolder folder;
    if (GetParam().foldersExistOpen) {
        ASSERT_TRUE(QDir().mkpath(folder.serviceFolder()));
        // mkpath goes through the umask, so chmod sets the open modes explicitly.
        ASSERT_EQ(::chmod(QFile::encodeName(folder.root()).constData(), 0777), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder.serviceFolder()).constData(), 0777), 0);
        QFile item(folder.serviceFolder() + u"/item"_qs);
        ASSERT_TRUE(item.open(QIODevice::WriteOnly));
        item.write("old");
        item.close();
        ASSERT_EQ(::chmod(QFile::encodeName(item.fileName()).constData(), 0666), 0);
    }

    FileSecureStore store(folder.root());
    SecureItems items(store);
    // The write goes to an item that already exists, so the store must narrow modes it did not set
    // itself.
    ASSERT_TRUE(items.writeSecureItem(u"item"_qs, u"secret"_qs));

    EXPECT_EQ(modeOf(folder.root()), 0700u);
    EXPECT_EQ(modeOf(folder.serviceFolder()), 0700u);
    EXPECT_EQ(modeOf(folder.serviceFolder() + u"/item"_qs), 0600u);
}

const ModeCase modeCases[] = {{"fresh_folder", false}, {"open_folder_and_item", true}};

// Test names come from the labels, which use underscores so they stay valid names.
INSTANTIATE_TEST_SUITE_P(Table, PrivateModes, ::testing::ValuesIn(modeCases), [](const auto &info) { return std::string(info.param.label); });

/** Sets the process umask for one scope. */
class UmaskScope
{
public:
    // umask returns the previous mask, which is kept so the destructor can restore it. The mask is
    // process-wide, so it applies to every thread while the scope lasts.
    explicit UmaskScope(mode_t mask) : m_saved(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_saved); }

private:
    mode_t m_saved;
};

// With umask 0 a plain mkdir would give 0777. Each folder the store creates on the way to its
// root, including the parents data and app, must therefore be set to 0700 by the store itself.
TEST(PrivateModes, EveryFolderTheStoreMakesIs0700UnderAnOpenUmask)
{
    QTemporaryDir dir;
    const QString data = dir.path() + u"/data"_qs;
    const QString app = data + u"/app"_qs;
    const QString root = app + u"/secure"_qs;
    {
        // The scope closes before the modes are read, so the checks run under the test's usual
        // umask.
        UmaskScope open(0);
        FileSecureStore store(root);
        ASSERT_EQ(store.add(service, u"item"_qs, "secret"), StoreStatus::Success);
    }
    for (const QString &folder : {data, app, root, root + u'/' + service})
        EXPECT_EQ(modeOf(folder), 0700u) << folder.toStdString();
    EXPECT_EQ(modeOf(root + u'/' + service + u"/item"_qs), 0600u);
}

// Sealing a vault writes both the vault and link items. Each must end at 0600 under masks 0, 077
// and 0277, both when first created and when replaced.
TEST(PrivateModes, TheVaultAndLinkItemsAre0600WhateverTheUmask)
{
    // 0277 would leave a file made 0600 at 0400: the mode is settled on the open file.
    for (const mode_t mask : {mode_t(0), mode_t(077), mode_t(0277)}) {
        StoreFolder folder;
        Pocket pocket;
        pocket.mac = u"0a:1b:2c:3d:4e:5f"_qs;
        {
            UmaskScope scope(mask);
            FileSecureStore store(folder.root());
            MemoryPreferences preferences;
            Vault vault(store, preferences);
            ASSERT_TRUE(vault.sealVault(u"a passcode"_qs, pocket).ok()) << mask;
            // A second seal replaces both files.
            ASSERT_TRUE(vault.sealVault(u"a passcode"_qs, pocket).ok()) << mask;
        }
        // The account names are the file names inside the service folder.
        for (const QString &account : {u"orbin.phone.vault"_qs, u"orbin.phone.link"_qs})
            EXPECT_EQ(modeOf(folder.serviceFolder() + u'/' + account), 0600u) << account.toStdString() << " under umask " << std::oct << mask;
    }
}

// --- names ---

class RefusedNames : public ::testing::TestWithParam<const char *>
{
};

// Each refused name is tried as the account and then as the service. All four operations must fail
// and leave the folder tree as it was.
TEST_P(RefusedNames, EveryOperationFailsAndNothingIsCreated)
{
    const QString name = QString::fromUtf8(GetParam());
    StoreFolder folder;
    FileSecureStore store(folder.root());
    // An item is added first, so the final checks can show that a refused name neither created nor
    // touched anything.
    ASSERT_EQ(store.add(service, u"item"_qs, "kept"), StoreStatus::Success);

    const std::pair<QString, QString> addresses[] = {{service, name}, {name, u"item"_qs}};
    for (const auto &[svc, acct] : addresses) {
        // Labels each failure with the service and account that produced it.
        SCOPED_TRACE(("service " + svc + " account " + acct).toStdString());
        QByteArray value;
        EXPECT_EQ(store.add(svc, acct, "x"), StoreStatus::Failure);
        EXPECT_EQ(store.update(svc, acct, "x"), StoreStatus::Failure);
        EXPECT_EQ(store.copyMatching(svc, acct, value), StoreStatus::Failure);
        EXPECT_EQ(store.remove(svc, acct), StoreStatus::Failure);
    }

    // From the temporary folder down, only secure, then the service folder, then the one item
    // exist.
    EXPECT_EQ(QDir(folder.dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{u"secure"_qs});
    EXPECT_EQ(QDir(folder.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{service});
    EXPECT_EQ(folder.filesOfService(), QStringList{u"item"_qs});
    EXPECT_EQ(folder.read(u"item"_qs), QByteArray("kept"));
}

// The names include separators, dot segments, an empty name and one shaped like a leftover
// temporary. Test names use the index, since these strings are not valid names.
INSTANTIATE_TEST_SUITE_P(Table, RefusedNames,
                         ::testing::Values("a/b", "/item", "item/", "..", "../escape", "a..b", "item..", ".", "", "item.partial-Ab12Cd"),
                         [](const auto &info) { return "case" + std::to_string(info.index); });

// --- interrupted writes ---

struct Interruption {
    WriteStep step;
    const char *label;
    bool newValueLands; // the rename had happened when the write was cut short
};

void PrintTo(const Interruption &c, std::ostream *os)
{
    *os << c.label;
}

class InterruptedWrite : public ::testing::TestWithParam<Interruption>
{
};

// Each case stops an update and an add at one write step, then opens the store again as a
// restarting app would.
TEST_P(InterruptedWrite, LeavesTheOldValueOrTheNewWhole)
{
    const Interruption &c = GetParam();
    // Long enough that a half-written file is easy to tell from either value.
    const QByteArray oldValue = QByteArray("old:") + QByteArray(3000, 'o');
    const QByteArray newValue = QByteArray("new:") + QByteArray(5000, 'n');
    StoreFolder folder;
    {
        FileSecureStore store(folder.root());
        ASSERT_EQ(store.add(service, u"item"_qs, oldValue), StoreStatus::Success);
    }
    {
        FileSecureStore crashing(folder.root());
        // The callback is asked at each step, and returning false stops the write there; both
        // writes below stop at the same step.
        crashing.setInterruption([&](WriteStep step) { return step != c.step; });
        (void)crashing.update(service, u"item"_qs, newValue);
        (void)crashing.add(service, u"fresh"_qs, newValue);
    }

    // What the next start of the app finds.
    FileSecureStore restarted(folder.root());
    // The old value stays for a stop at any step up to and including Rename; only a stop at
    // SyncFolder, after the rename, leaves the new one.
    EXPECT_EQ(folder.read(u"item"_qs), c.newValueLands ? newValue : oldValue);
    EXPECT_EQ(folder.read(u"fresh"_qs), c.newValueLands ? std::optional(newValue) : std::nullopt);
    // Whatever step the write stopped at, the restarted store clears the temporary when it opens.
    EXPECT_EQ(folder.filesOfService(), c.newValueLands ? (QStringList{u"fresh"_qs, u"item"_qs}) : QStringList{u"item"_qs})
        << "no temporary survives a restart";
}

// The steps are listed in the order a write goes through them. Only SyncFolder comes after the
// rename, so only there does the new value land.
const Interruption interruptions[] = {
    {WriteStep::CreateTemporary, "CreateTemporary", false},
    {WriteStep::WriteFirstHalf, "WriteFirstHalf", false},
    {WriteStep::WriteSecondHalf, "WriteSecondHalf", false},
    {WriteStep::SyncFile, "SyncFile", false},
    {WriteStep::Rename, "Rename", false},
    {WriteStep::SyncFolder, "SyncFolder", true},
};

INSTANTIATE_TEST_SUITE_P(Table, InterruptedWrite, ::testing::ValuesIn(interruptions), [](const auto &info) { return std::string(info.param.label); });

// Opening a store removes leftover temporaries in every service folder, not only one, and leaves
// the items beside them readable.
TEST(Temporaries, LeftoversOfEveryServiceAreRemovedAtStart)
{
    StoreFolder folder;
    {
        FileSecureStore store(folder.root());
        ASSERT_EQ(store.add(service, u"item"_qs, "kept"), StoreStatus::Success);
        ASSERT_EQ(store.add(u"other.service"_qs, u"item"_qs, "kept too"), StoreStatus::Success);
    }
    // Both leftovers follow the account.partial-suffix form of a temporary.
    for (const QString &path : {folder.serviceFolder() + u"/item.partial-Ab12Cd"_qs, folder.root() + u"/other.service/item.partial-Zz99Yy"_qs}) {
        QFile leftover(path);
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        leftover.write("half a val");
    }

    // Only constructing the store runs here, so the cleanup happens when the store opens.
    FileSecureStore restarted(folder.root());
    EXPECT_EQ(folder.filesOfService(), QStringList{u"item"_qs});
    EXPECT_EQ(QDir(folder.root() + u"/other.service"_qs).entryList(QDir::Files | QDir::Hidden), QStringList{u"item"_qs});
    QByteArray value;
    EXPECT_EQ(restarted.copyMatching(u"other.service"_qs, u"item"_qs, value), StoreStatus::Success);
    EXPECT_EQ(value, QByteArray("kept too"));
}

// A second store opened in the middle of a write must not remove the writer's temporary as if it
// were a leftover.
TEST(Temporaries, AStoreOpeningDuringAWriteLeavesItsTemporaryAlone)
{
    StoreFolder folder;
    FileSecureStore writer(folder.root());
    ASSERT_EQ(writer.add(service, u"item"_qs, "old"), StoreStatus::Success);
    // Another instance of the app opens the store at every point of the write.
    int opened = 0;
    writer.setInterruption([&](WriteStep) {
        // Constructing this store runs the startup cleanup while the writer's temporary exists.
        FileSecureStore second(folder.root());
        ++opened;
        return true;
    });
    EXPECT_EQ(writer.update(service, u"item"_qs, "new"), StoreStatus::Success);
    EXPECT_EQ(writer.add(service, u"fresh"_qs, "fresh"), StoreStatus::Success);
    // Six write steps for each of two writes gives 12 calls of the callback.
    EXPECT_EQ(opened, 12);
    EXPECT_EQ(folder.read(u"item"_qs), QByteArray("new"));
    EXPECT_EQ(folder.read(u"fresh"_qs), QByteArray("fresh"));
    EXPECT_EQ(folder.filesOfService(), (QStringList{u"fresh"_qs, u"item"_qs}));
}

// A helper program saves repeatedly while this process keeps opening the store, and no save may be
// lost to the cleanup that opening runs.
TEST(Temporaries, ASecondProcessOpeningTheStoreLosesNoSave)
{
    // Skips where helper programs cannot be started.
    SKIP_UNLESS_PROGRAMS_START();
    StoreFolder folder;
    QProcess writer;
    writer.setProgram(QStringLiteral(ORBIN_FILESTORE_WRITER_BIN));
    // The helper gets the root and a count of 100; the test expects the final saved value to begin
    // with "save 99 ".
    writer.setArguments({folder.root(), u"100"_qs});
    // Merging channels puts the helper's error output into the text shown when its exit code is
    // not zero.
    writer.setProcessChannelMode(QProcess::MergedChannels);
    writer.start();
    ASSERT_TRUE(writer.waitForStarted(10000));
    // This process plays the second instance of the app, opening the store again and again while the writer saves.
    int opened = 0;
    // waitForFinished(0) only polls, so the loop opens the store as often as it can until the
    // helper exits.
    while (!writer.waitForFinished(0)) {
        FileSecureStore second(folder.root());
        ++opened;
    }
    const QByteArray said = writer.readAll();
    EXPECT_EQ(writer.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(writer.exitCode(), 0) << said.constData();
    // At least one opening must overlap the helper's run.
    EXPECT_GT(opened, 0);
    const auto last = folder.read(u"orbin.phone.vault"_qs);
    ASSERT_TRUE(last.has_value());
    EXPECT_TRUE(last->startsWith("save 99 ")) << last->left(16).constData();
    // The helper's temporaries are gone and only the vault item remains.
    EXPECT_EQ(folder.filesOfService(), QStringList{u"orbin.phone.vault"_qs});
}

/**
 * Caps the size of any file this process writes. Unlike a read-only folder,
 * the cap holds for root too, so a write fails for real part way through.
 */
class FileSizeCap
{
public:
    // The soft limit is lowered and the hard limit kept. SIGXFSZ is ignored so that a write beyond
    // the cap fails with an error instead of ending the process.
    explicit FileSizeCap(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_savedSignal = std::signal(SIGXFSZ, SIG_IGN);
        const rlimit capped{bytes, m_saved.rlim_max};
        // If setrlimit fails the cap is inactive, and the test asserts on active() rather than
        // passing without a real limit.
        m_active = ::setrlimit(RLIMIT_FSIZE, &capped) == 0;
    }
    // Restores the saved limits and the previous SIGXFSZ handler.
    ~FileSizeCap()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedSignal);
    }
    bool active() const { return m_active; }

private:
    rlimit m_saved{};
    void (*m_savedSignal)(int) = nullptr;
    bool m_active = false;
};

// A 65536-byte update under a 4096-byte cap fails partway. The store must report Failure, keep the
// old value and remove its temporary.
TEST(FailedWrite, DiskRefusingTheNewValueLeavesTheOldOne)
{
    StoreFolder folder;
    FileSecureStore store(folder.root());
    ASSERT_EQ(store.add(service, u"item"_qs, "old value"), StoreStatus::Success);

    StoreStatus status;
    {
        // The cap ends with the scope, before the value is read back.
        FileSizeCap cap(4096);
        ASSERT_TRUE(cap.active());
        status = store.update(service, u"item"_qs, QByteArray(64 * 1024, 'n'));
    }
    EXPECT_EQ(status, StoreStatus::Failure);
    EXPECT_EQ(folder.read(u"item"_qs), QByteArray("old value"));
    EXPECT_EQ(folder.filesOfService(), QStringList{u"item"_qs}) << "the failed write cleans up after itself";
}

} // namespace

// --- one app per store ---

// A second holder of the store is told apart from a lock that cannot be
// tried: only the first ends a start as "already open"; with no folder the
// store cannot be written either, and the start goes on to its own screens.
TEST(OneAppPerStore, TheLockTellsAnotherHolderFromNoLockAtAll)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/secure");
    {
        StoreLock first(folder);
        // The first lock on a folder is held and is not reported as held elsewhere.
        EXPECT_TRUE(first.held());
        EXPECT_FALSE(first.heldElsewhere());
        // flock belongs to the open file, so a second open in this process stands for a second app.
        StoreLock second(folder);
        EXPECT_FALSE(second.held());
        EXPECT_TRUE(second.heldElsewhere());
    }
    // Once both earlier locks are destroyed, the folder can be locked again.
    StoreLock afterTheFirstEnded(folder);
    EXPECT_TRUE(afterTheFirstEnded.held());

    // A regular file stands where a folder should be, so the lock folder below it can never exist
    // and no lock can be tried.
    QFile blocker(dir.path() + QStringLiteral("/a-file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    StoreLock underAFile(blocker.fileName() + QStringLiteral("/secure"));
    // With no lock possible, neither held nor heldElsewhere is true, which keeps this case apart
    // from a second app.
    EXPECT_FALSE(underAFile.held());
    EXPECT_FALSE(underAFile.heldElsewhere());
}
