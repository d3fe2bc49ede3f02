// SPDX-License-Identifier: MIT
// The vault: how a sealed record is laid out, every way opening or sealing
// fails, and how data of older builds is moved out of the plain preferences.
// Each derivation costs a noticeable fraction of a second, so one sealed
// record is made once and shared.

#include "copy/pocketform.h"
#include "copy/vault.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "platform/aesgcm.h"
#include "platform/base64.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

// Lets googletest show a QString in failure messages as quoted UTF-8 text instead of raw bytes.
void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The one passcode that the shared copy is sealed under and that the tests open with, unless a
// case types its own.
const QString passcode = u"correct horse 1234"_qs;

QJsonObject parseObject(const QByteArray &json)
{
    // Qt's reader gives a null document on a parse error, and object() of anything that is not an
    // object is empty, so bad input yields an empty object here rather than a failure.
    return QJsonDocument::fromJson(json).object();
}

QString compact(const QJsonObject &object)
{
    // QJsonObject keeps its keys sorted, so the compact text of an object is the same whatever
    // order the keys were inserted in.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

/** A copy with every field filled, read from the golden file. */
Pocket fullPocket()
{
    // ORBIN_TEST_DATA is pasted in front of the file name as a string literal, so it must expand
    // to a quoted directory path.
    QFile file(QStringLiteral(ORBIN_TEST_DATA "/pocket-golden.json"));
    // EXPECT rather than ASSERT because the function returns a value; if the file is missing,
    // decoding goes on with empty data.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    // decodePocket needs a SecureItems; a throwaway MemoryStore backs it, so nothing it stores
    // outlives the call.
    MemoryStore scratch;
    SecureItems items(scratch);
    return decodePocket(parseObject(file.readAll()), items);
}

/** One copy sealed under passcode, with its box key, shared by every test. */
struct SealedCopy {
    Pocket pocket;
    // The exact bytes sealVault put under account::vault, as text.
    QString record; // the stored text
    // The three base64 strings read back out of record.
    QString salt, check, box;
    // The first 32 bytes of the material derived from passcode and salt, derived again here and
    // not taken from Vault.
    QByteArray boxKey;
};

const SealedCopy &sealedCopy()
{
    // A function-local static is initialised on the first call only, so sealing and the two
    // derivations run once per test binary.
    static const SealedCopy sealed = [] {
        SealedCopy s;
        s.pocket = fullPocket();
        MemoryStore store;
        MemoryPreferences preferences;
        Vault vault(store, preferences);
        const Result<void> done = vault.sealVault(passcode, s.pocket);
        EXPECT_TRUE(done.ok());
        // An absent item becomes empty text, which then parses to an empty object with empty
        // fields.
        s.record = QString::fromUtf8(store.get(account::vault).value_or(QByteArray()));
        const QJsonObject object = parseObject(s.record.toUtf8());
        s.salt = object.value(u"salt").toString();
        s.check = object.value(u"check").toString();
        s.box = object.value(u"box").toString();
        auto material = deriveVaultKey(passcode, decodeBase64(s.salt).value_or(QByteArray()));
        EXPECT_TRUE(material.ok());
        // On a failed derivation boxKey stays empty; the EXPECT above has already reported it.
        if (material)
            s.boxKey = toByteArray(material->first(32));
        return s;
    }();
    return sealed;
}

/** A box made by hand under the shared copy's key, holding any plaintext. */
QString boxHolding(const QByteArray &plaintext)
{
    const QByteArray &key = sealedCopy().boxKey;
    // A fixed nonce keeps hand-made boxes reproducible; the box is laid out as the 12-byte nonce,
    // then ciphertext, then the 16-byte tag, as the layout test reads it.
    const aesgcm::Nonce nonce{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    auto sealed = aesgcm::seal(std::span<const std::uint8_t, 32>(bytesOf(key).first<32>()), nonce, plaintext);
    EXPECT_TRUE(sealed.ok());
    return encodeBase64(toByteArray(nonce) + sealed->ciphertext + toByteArray(sealed->tag));
}

/** A record with the shared copy's fields, any of which a case replaces; Undefined leaves the key out. */
QByteArray recordWith(std::optional<QJsonValue> salt, std::optional<QJsonValue> check, std::optional<QJsonValue> box)
{
    const SealedCopy &s = sealedCopy();
    QJsonObject object;
    // nullopt falls back to the shared copy's string. An Undefined value drops the key, so
    // recordWith(missing, none, none) gives an object with box and check but no salt.
    const std::pair<QString, QJsonValue> fields[] = {{u"salt"_qs, salt.value_or(s.salt)}, {u"check"_qs, check.value_or(s.check)}, {u"box"_qs, box.value_or(s.box)}};
    for (const auto &[key, value] : fields) {
        if (!value.isUndefined())
            object.insert(key, value);
    }
    // Written compact with sorted keys, the same form that sealing writes.
    return compact(object).toUtf8();
}

// Flips the lowest bit of one decoded byte. AES-GCM authenticates nonce, ciphertext and tag alike,
// so a change anywhere makes opening fail.
QString flippedByte(const QString &base64, qsizetype at)
{
    QByteArray bytes = decodeBase64(base64).value_or(QByteArray());
    bytes[at] = char(bytes[at] ^ 0x01);
    return encodeBase64(bytes);
}

// The reader's own error text for an input; some opening failures are expected to pass it through
// unchanged.
QString jsonReaderError(const QByteArray &input)
{
    QJsonParseError error;
    QJsonDocument::fromJson(input, &error);
    return error.errorString();
}

// isOrbin separates the vault's own texts from errors passed through from the JSON reader; the
// description is printed if the kind is wrong.
void expectOrbinError(const Error &error, const QString &text)
{
    EXPECT_TRUE(error.isOrbin()) << error.description().toStdString();
    EXPECT_EQ(error.description(), text);
}

// Undefined, not Null: recordWith leaves such a key out, while QJsonValue() writes a JSON null, as
// the box_null case does.
const QJsonValue missing = QJsonValue(QJsonValue::Undefined);

/** The store and preferences of one phone. */
struct Phone {
    MemoryStore store;
    MemoryPreferences preferences;
    // Members are built in declaration order, so store and preferences exist before vault takes
    // references to them.
    Vault vault{store, preferences};
};

// --- the record ---

TEST(VaultRecord, HoldsSaltCheckAndBoxAsLaidOut)
{
    const SealedCopy &s = sealedCopy();
    const QJsonObject record = parseObject(s.record.toUtf8());
    // keys() comes back sorted, so this asks for exactly these three keys and no others.
    EXPECT_EQ(record.keys(), (QStringList{u"box"_qs, u"check"_qs, u"salt"_qs}));

    // 16 bytes make six base64 groups, and 6 × 4 = 24 characters including the padding.
    ASSERT_EQ(s.salt.size(), 24);
    const QByteArray salt = decodeBase64(s.salt).value_or(QByteArray());
    EXPECT_EQ(salt.size(), 16);
    // 32 bytes make eleven groups, and 11 × 4 = 44 characters.
    ASSERT_EQ(s.check.size(), 44);
    auto material = deriveVaultKey(passcode, salt);
    ASSERT_TRUE(material.ok());
    // 64 bytes: the first 32 key the box, and the last 32 are stored verbatim as the check.
    ASSERT_EQ(material->size(), 64u);
    EXPECT_EQ(s.check, encodeBase64(toByteArray(material->subspan(32, 32))));

    // nonce, ciphertext, tag: opens by hand under the first half of the derived bytes
    const QByteArray box = decodeBase64(s.box).value_or(QByteArray());
    // Nonce and tag take 12 + 16 = 28 bytes, so anything longer has at least one byte of
    // ciphertext.
    ASSERT_GT(box.size(), 28);
    const auto bytes = bytesOf(box);
    // For a 100-byte box: nonce 0–11, ciphertext 12–83 (100 − 28 = 72 bytes), tag 84–99.
    auto plaintext = aesgcm::open(material->first(32).first<32>(), bytes.first<12>(), box.mid(12, box.size() - 28), bytes.last<16>());
    ASSERT_TRUE(plaintext.ok());
    // Compared as parsed objects, so spacing and key order inside the plaintext do not matter.
    EXPECT_EQ(parseObject(*plaintext), encodePocket(s.pocket));
}

TEST(VaultRecord, SealThenOpenKeepsTheCopy)
{
    Phone phone;
    // The record is planted directly, so only openVault runs here.
    phone.store.put(account::vault, sealedCopy().record.toUtf8());
    auto opened = phone.vault.openVault(passcode);
    ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
    // The copies are compared through their JSON form.
    EXPECT_EQ(encodePocket(*opened), encodePocket(sealedCopy().pocket));
}

TEST(VaultRecord, TwoSealsOfOneCopyShareNothing)
{
    Phone phone;
    const Pocket pocket = sealedCopy().pocket;
    // Each seal must draw a fresh salt, so the check and the box also differ between the two
    // records.
    ASSERT_TRUE(phone.vault.sealVault(passcode, pocket).ok());
    const QJsonObject first = parseObject(phone.store.get(account::vault).value_or(QByteArray()));
    ASSERT_TRUE(phone.vault.sealVault(passcode, pocket).ok());
    const QJsonObject second = parseObject(phone.store.get(account::vault).value_or(QByteArray()));
    for (const char *key : {"salt", "check", "box"}) {
        SCOPED_TRACE(key);
        // Rules out a key that is missing from both records and so reads as two equal empty
        // strings.
        EXPECT_FALSE(first.value(QLatin1String(key)).toString().isEmpty());
        EXPECT_NE(first.value(QLatin1String(key)), second.value(QLatin1String(key)));
    }
}

TEST(VaultRecord, SealSettlesTheIdentifierAndClearsOlderPreferences)
{
    Phone phone;
    // An older link value that sealing must replace with the copy's mac.
    phone.store.put(account::link, "0a:0b:0c:0d:0e:0f");
    // Both vault keys and two keys unrelated to the vault are all expected gone after sealing.
    for (const char *key : {"orbin.phone.vault", "orbin.device.link", "orbin.door.home", "orbin.device.name"})
        phone.preferences.values.insert(QLatin1String(key), u"old"_qs);
    Pocket pocket;
    pocket.mac = u"3e:91:07:c4:5b:d2"_qs;

    ASSERT_TRUE(phone.vault.sealVault(passcode, pocket).ok());
    EXPECT_EQ(phone.store.get(account::link), QByteArray("3e:91:07:c4:5b:d2"));
    EXPECT_TRUE(phone.preferences.values.isEmpty()) << phone.preferences.values.keys().join(u',').toStdString();
}

// --- opening fails ---

struct OpenFailure {
    // Names the test instance and its printed form.
    const char *label;
    // Built when the case runs rather than when the table is initialised, so cases that need the
    // costly shared copy make it inside a test; nullopt means no item at all.
    std::function<std::optional<QByteArray>()> record;
    QString orbinText;                              // empty: the JSON reader's own error...
    std::function<QByteArray()> jsonReaderInput{};  // ...on this input
};

void PrintTo(const OpenFailure &c, std::ostream *os)
{
    *os << c.label;
}

class OpeningFails : public ::testing::TestWithParam<OpenFailure>
{
};

TEST_P(OpeningFails, WithItsOwnTextAndTheRecordLeftInPlace)
{
    const OpenFailure &c = GetParam();
    Phone phone;
    const std::optional<QByteArray> record = c.record();
    // Only the no_item case leaves the store empty.
    if (record)
        phone.store.put(account::vault, *record);

    auto opened = phone.vault.openVault(passcode);
    ASSERT_FALSE(opened.ok());
    // A case sets either jsonReaderInput or orbinText; the reader branch also insists that the
    // text is not empty.
    if (c.jsonReaderInput) {
        EXPECT_FALSE(opened.error().isOrbin());
        EXPECT_FALSE(opened.error().description().isEmpty());
        EXPECT_EQ(opened.error().description(), jsonReaderError(c.jsonReaderInput()));
    } else {
        expectOrbinError(opened.error(), c.orbinText);
    }
    // Compared with what was planted, nullopt included, so even a record that could not be read
    // stays untouched.
    EXPECT_EQ(phone.store.get(account::vault), record) << "opening never rewrites or deletes the record";
}

std::function<std::optional<QByteArray>()> fixed(QByteArray text)
{
    // Captures the text by value, so the lambda does not depend on the argument's lifetime.
    return [text] { return std::optional<QByteArray>(text); };
}

std::function<std::optional<QByteArray>()> with(std::optional<QJsonValue> salt, std::optional<QJsonValue> check, std::optional<QJsonValue> box)
{
    // The three optionals are copied in; recordWith, and with it sealedCopy, runs only when the
    // case is run.
    return [=] { return std::optional<QByteArray>(recordWith(salt, check, box)); };
}

// none keeps the shared copy's value for that field.
const auto none = std::nullopt;
// Well-formed base64 of the right length, so only the comparison with the derived half can refuse
// it.
const QString zeroCheck = encodeBase64(QByteArray(32, '\0'));

// Unreadable record text gives the reader's error, and a readable record that is not an object, or
// any unusable field, gives notSetUp. A box that fails to open, including one shorter than the 28
// bytes of nonce and tag, gives wrongPasscode, and so does a plaintext list. Plaintext that does
// not parse gives the reader's error. salt_unpadded is 22 characters with no padding and is still
// refused.
const OpenFailure openFailures[] = {
    {"no_item", [] { return std::optional<QByteArray>(); }, vaultText::notSetUp},
    {"record_not_json", fixed("{\"salt\":"), {}, [] { return QByteArray("{\"salt\":"); }},
    {"record_empty", fixed(""), {}, [] { return QByteArray(); }},
    {"record_list", fixed("[1]"), vaultText::notSetUp},
    {"record_text", fixed("\"box\""), {}, [] { return QByteArray("\"box\""); }},
    {"salt_missing", with(missing, none, none), vaultText::notSetUp},
    {"salt_number", with(QJsonValue(16), none, none), vaultText::notSetUp},
    {"salt_not_base64", with(QJsonValue(u"not*base64*here=="_qs), none, none), vaultText::notSetUp},
    {"salt_unpadded", with(QJsonValue(u"AAAAAAAAAAAAAAAAAAAAAA"_qs), none, none), vaultText::notSetUp},
    {"check_missing", with(none, missing, none), vaultText::notSetUp},
    {"check_number", with(none, QJsonValue(0), none), vaultText::notSetUp},
    {"check_not_base64", with(none, QJsonValue(u"not*base64*here=="_qs), none), vaultText::notSetUp},
    {"box_missing", with(none, none, missing), vaultText::notSetUp},
    {"box_null", with(none, none, QJsonValue()), vaultText::notSetUp},
    {"box_not_base64", with(none, none, QJsonValue(u"box with spaces!"_qs)), vaultText::notSetUp},
    {"check_mismatch", [] { return std::optional<QByteArray>(recordWith(none, QJsonValue(zeroCheck), none)); }, vaultText::wrongPasscode},
    {"box_27_bytes",
     [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(encodeBase64(decodeBase64(sealedCopy().box)->left(27))))); },
     vaultText::wrongPasscode},
    {"box_changed", [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(flippedByte(sealedCopy().box, 20)))); }, vaultText::wrongPasscode},
    {"plaintext_not_json", [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(boxHolding("mac=3e:91")))); }, {},
     [] { return QByteArray("mac=3e:91"); }},
    {"plaintext_list", [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(boxHolding("[{\"mac\":\"3e:91\"}]")))); }, vaultText::wrongPasscode},
    {"plaintext_unterminated", [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(boxHolding("{\"mac\":\"3e")))); }, {},
     [] { return QByteArray("{\"mac\":\"3e"); }},
    {"plaintext_number_out_of_range",
     [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(boxHolding("{\"mac\":\"3e\",\"radio\":1e400}")))); }, {},
     [] { return QByteArray("{\"mac\":\"3e\",\"radio\":1e400}"); }},
    {"plaintext_garbage_after", [] { return std::optional<QByteArray>(recordWith(none, none, QJsonValue(boxHolding("{\"mac\":\"3e\"} {}")))); }, {},
     [] { return QByteArray("{\"mac\":\"3e\"} {}"); }},
    {"salt_given_twice_last_unusable",
     [] {
         // Starts from the compact form, which opens with the box key.
         QByteArray record = recordWith(none, none, none);
         // Inserting right after the opening brace makes a second salt entry, ahead of the others.
         record.insert(1, "\"salt\":\"AAAA\",");
         // The real salt, the later entry, becomes text that is not base64, so the record holds
         // salt twice with the last one unusable.
         return std::optional<QByteArray>(record.replace("\"salt\":\"" + sealedCopy().salt.toLatin1() + '"', "\"salt\":\"no good\""));
     },
     vaultText::notSetUp},
};

// Test names come from the labels, which googletest requires to be letters, digits and underscores
// only.
INSTANTIATE_TEST_SUITE_P(Table, OpeningFails, ::testing::ValuesIn(openFailures), [](const auto &info) { return std::string(info.param.label); });

// --- other forms of the same record still open ---

TEST(VaultRecord, SealWritesTheCompactFormOfItsThreeEntries)
{
    const QByteArray record = sealedCopy().record.toUtf8();
    // Parsing and writing compact again gives back the same bytes, so sealing already writes
    // compact text with sorted keys.
    EXPECT_EQ(record, compact(parseObject(record)).toUtf8());
    // With sorted keys, box comes first.
    EXPECT_TRUE(record.startsWith("{\"box\":\"")) << "keys in the JSON writer's order";
}

TEST(VaultRecord, RecordsWrittenOtherwiseOpenToTheSameCopy)
{
    const SealedCopy &s = sealedCopy();
    const QByteArray plain = recordWith(std::nullopt, std::nullopt, std::nullopt);
    QByteArray escapedSlashes = plain;
    // Base64 can contain '/', and JSON allows it to be written as \/.
    escapedSlashes.replace("/", "\\/");
    // Keys put in by hand in salt, check, box order, which the writer never produces.
    QByteArray reordered = "{\"salt\":\"" + s.salt.toLatin1() + "\",\"check\":\"" + s.check.toLatin1() + "\",\"box\":\"" + s.box.toLatin1() + "\"}";
    // The copy's JSON spread over lines, sealed as the plaintext of a hand-made box.
    const QByteArray indentedCopy = QJsonDocument(encodePocket(s.pocket)).toJson(QJsonDocument::Indented);
    const struct {
        const char *what;
        QByteArray record;
    } forms[] = {
        {"as sealed", s.record.toUtf8()},
        {"indented", QJsonDocument(parseObject(plain)).toJson(QJsonDocument::Indented)},
        {"keys in another order", reordered},
        {"slashes escaped", escapedSlashes},
        {"byte-order mark first", "\xEF\xBB\xBF" + plain},
        {"byte-order mark opening the box", QByteArray(plain).replace("\"box\":\"", "\"box\":\"\xEF\xBB\xBF")},
        {"an extra key", plain.chopped(1) + ",\"note\":{\"kept\":[1,true,null]}}"},
        {"the copy inside indented", recordWith(std::nullopt, std::nullopt, QJsonValue(boxHolding(indentedCopy)))},
        {"the copy inside with escapes", recordWith(std::nullopt, std::nullopt, QJsonValue(boxHolding(QByteArray(indentedCopy).replace("Kitchen", "Kit\\u0063hen\\/"))))},
    };
    // ASSERT inside the loop stops at the first form that fails to open.
    for (const auto &form : forms) {
        Phone phone;
        phone.store.put(account::vault, form.record);
        const auto opened = phone.vault.openVault(passcode);
        ASSERT_TRUE(opened.ok()) << form.what << ": " << opened.error().description().toStdString();
        QJsonObject expected = encodePocket(s.pocket);
        if (QByteArrayView(form.what) == "the copy inside with escapes")
            expected.insert(u"name"_qs, expected.value(u"name").toString().replace(u"Kitchen"_qs, u"Kitchen/"_qs));
        EXPECT_EQ(compact(encodePocket(*opened)), compact(expected)) << form.what;
    }
}

TEST(OpeningPasscodes, EmptyPasscodeIsTriedAndRefused)
{
    Phone phone;
    phone.store.put(account::vault, sealedCopy().record.toUtf8());
    // An empty passcode still goes through derivation and the check, and ends as wrongPasscode
    // rather than another error.
    auto opened = phone.vault.openVault(QString());
    ASSERT_FALSE(opened.ok());
    expectOrbinError(opened.error(), vaultText::wrongPasscode);
}

TEST(OpeningPasscodes, PasscodeEndsAtItsFirstNul)
{
    Phone phone;
    ASSERT_TRUE(phone.vault.sealVault(u"2468"_qs, sealedCopy().pocket).ok());
    // The explicit length keeps the NUL: 4 + 1 + 4 = 9 characters. The copy was sealed under
    // "2468", so opening succeeds only if the characters from the NUL onward are ignored.
    const QString typed = QString::fromUtf8("2468\0" "9999", 9);
    ASSERT_EQ(typed.size(), 9);
    auto opened = phone.vault.openVault(typed);
    ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
    EXPECT_EQ(opened->name, sealedCopy().pocket.name);
}

// --- sealing fails ---

/** Hands out real random bytes except on one chosen call. */
class RandomFailingAt final : public RandomSource
{
public:
    explicit RandomFailingAt(int call) : m_failAt(call) {}
    // Counts every call; the call whose number equals m_failAt returns false, and the
    // short-circuit skips the system source on that call. Numbering starts at 1, so 0 never fails.
    bool fill(std::span<std::uint8_t> bytes) override { return ++m_calls != m_failAt && systemRandom().fill(bytes); }

private:
    int m_failAt;
    int m_calls = 0;
};

struct SealFailure {
    const char *label;
    // Counts from 1, the first request the vault makes of the source.
    int randomFailsAtCall; // 0: the random source never fails
    // Sets failWrites on the store for the whole seal.
    bool storeFails;
};

void PrintTo(const SealFailure &c, std::ostream *os)
{
    *os << c.label;
}

class SealingFails : public ::testing::TestWithParam<SealFailure>
{
};

TEST_P(SealingFails, LeavesThePreviousCopyOpenable)
{
    const SealFailure &c = GetParam();
    MemoryStore store;
    MemoryPreferences preferences;
    RandomFailingAt random(c.randomFailsAtCall);
    // The third argument puts the failing source in place of the vault's usual random source.
    Vault vault(store, preferences, random);
    const QByteArray previous = sealedCopy().record.toUtf8();
    store.put(account::vault, previous);
    store.failWrites = c.storeFails;

    Pocket changed = sealedCopy().pocket;
    // A changed name makes any stray write visible when the record is reopened.
    changed.name = u"Changed name"_qs;
    const Result<void> sealed = vault.sealVault(passcode, changed);
    ASSERT_FALSE(sealed.ok());
    expectOrbinError(sealed.error(), vaultText::cannotLock);
    // A failed seal must leave the stored bytes exactly as they were.
    EXPECT_EQ(store.get(account::vault), previous);

    // Writes work again, so the reopened record is the previous one, under the previous name.
    store.failWrites = false;
    auto opened = vault.openVault(passcode);
    ASSERT_TRUE(opened.ok()) << opened.error().description().toStdString();
    EXPECT_EQ(opened->name, sealedCopy().pocket.name);
}

// Failing the first or the second random call; the labels name those two requests the salt and the
// nonce.
const SealFailure sealFailures[] = {
    {"no_salt", 1, false},
    {"no_nonce", 2, false},
    {"store_write_fails", 0, true},
};

INSTANTIATE_TEST_SUITE_P(Table, SealingFails, ::testing::ValuesIn(sealFailures), [](const auto &info) { return std::string(info.param.label); });

// --- is this phone set up ---

struct SetUpCase {
    const char *label;
    std::optional<QByteArray> record;
    bool setUp;
    // false expects no item afterwards, whether none was there or isSetUp deleted it.
    bool recordKept;
};

void PrintTo(const SetUpCase &c, std::ostream *os)
{
    *os << c.label;
}

class SetUpCheck : public ::testing::TestWithParam<SetUpCase>
{
};

TEST_P(SetUpCheck, OnlyABoxCountsAndOnlyAReadableObjectIsDropped)
{
    const SetUpCase &c = GetParam();
    Phone phone;
    if (c.record)
        phone.store.put(account::vault, *c.record);

    EXPECT_EQ(phone.vault.isSetUp(), c.setUp);
    // A kept record must still hold exactly what was planted.
    EXPECT_EQ(phone.store.get(account::vault), c.recordKept ? c.record : std::nullopt);
}

// Only a readable JSON object with a top-level box key counts, whatever the value, even null. A
// readable object without one is deleted. Text the reader cannot take as one object, and lists and
// strings, is neither counted nor deleted. A key starting with a byte-order mark is not box.
const SetUpCase setUpCases[] = {
    {"missing", std::nullopt, false, false},
    {"not_json", QByteArray("{\"box\":"), false, true},
    {"list", QByteArray("[1]"), false, true},
    {"text", QByteArray("\"box\""), false, true},
    {"object_without_box", QByteArray(R"({"salt":"AAAA","check":"AAAA"})"), false, false},
    {"empty_object", QByteArray("{}"), false, false},
    {"object_with_box", QByteArray(R"({"box":"AAAA"})"), true, true},
    {"object_with_null_box", QByteArray(R"({"box":null})"), true, true},
    // Records the quick scan leaves to the JSON reader, whose verdict stands.
    {"box_key_written_with_an_escape", QByteArray(R"({"b\u006fx":"AAAA"})"), true, true},
    {"box_holding_an_object", QByteArray(R"({"box":{"nested":[1,2]}})"), true, true},
    {"no_box_but_a_number", QByteArray(R"({"salt":"AAAA","check":7})"), false, false},
    {"no_box_but_a_nested_box", QByteArray(R"({"salt":{"box":"AAAA"}})"), false, false},
    {"byte_order_mark_first", QByteArray("\xEF\xBB\xBF{\"box\":\"AAAA\"}"), true, true},
    {"control_byte_in_a_value", QByteArray("{\"salt\":\"A\x01\"}"), false, false},
    {"box_escaped_quote_inside", QByteArray(R"({"salt":"a\"box\":1","check":"x"})"), false, false},
    {"garbage_after_the_object", QByteArray(R"({"box":"AAAA"} x)"), false, true},
    {"two_objects", QByteArray(R"({"box":"AAAA"}{})"), false, true},
    {"missing_comma", QByteArray(R"({"salt":"AAAA" "box":"AAAA"})"), false, true},
    {"trailing_comma", QByteArray(R"({"box":"AAAA",})"), false, true},
    {"unterminated_string", QByteArray(R"({"box":"AAAA)"), false, true},
    {"box_key_behind_a_byte_order_mark_is_another_key", QByteArray("{\"\xEF\xBB\xBF" "box\":\"AAAA\"}"), false, false},
    {"white_space_around", QByteArray(" \r\n\t{ \"box\" : \"AAAA\" }\n"), true, true},
};

INSTANTIATE_TEST_SUITE_P(Table, SetUpCheck, ::testing::ValuesIn(setUpCases), [](const auto &info) { return std::string(info.param.label); });

// --- data of older builds ---

struct MigrationCase {
    const char *label;
    // Values under orbin.phone.vault and orbin.device.link.
    std::optional<QString> oldVault, oldLink;    // the plain preferences
    std::optional<QByteArray> vaultItem, linkItem; // the secure items before
    // Expected items after isSetUp; nullopt means no item.
    std::optional<QByteArray> vaultAfter, linkAfter;
    bool setUp;
};

void PrintTo(const MigrationCase &c, std::ostream *os)
{
    *os << c.label;
}

class Migration : public ::testing::TestWithParam<MigrationCase>
{
};

TEST_P(Migration, MovesIntoMissingItemsAndClearsThePreferences)
{
    const MigrationCase &c = GetParam();
    Phone phone;
    if (c.oldVault)
        phone.preferences.values.insert(u"orbin.phone.vault"_qs, *c.oldVault);
    if (c.oldLink)
        phone.preferences.values.insert(u"orbin.device.link"_qs, *c.oldLink);
    // Unrelated older keys are planted every time to check that all preferences are cleared, not
    // only the two that move.
    phone.preferences.values.insert(u"orbin.door.home"_qs, u"https://door.example.net"_qs);
    phone.preferences.values.insert(u"orbin.device.name"_qs, u"Kitchen phone"_qs);
    if (c.vaultItem)
        phone.store.put(account::vault, *c.vaultItem);
    if (c.linkItem)
        phone.store.put(account::link, *c.linkItem);

    // Only isSetUp is called, so moving and clearing must happen inside it.
    EXPECT_EQ(phone.vault.isSetUp(), c.setUp);
    EXPECT_EQ(phone.store.get(account::vault), c.vaultAfter);
    EXPECT_EQ(phone.store.get(account::link), c.linkAfter);
    EXPECT_TRUE(phone.preferences.values.isEmpty()) << phone.preferences.values.keys().join(u',').toStdString();
}

// Old and item records differ, so it shows which one survived.
const QString oldRecord = uR"({"salt":"AAAA","check":"AAAA","box":"AAAA"})"_qs;
const QByteArray itemRecord = R"({"salt":"BBBB","check":"BBBB","box":"BBBB"})";

// An existing item always wins over the old preference, and an empty old link is dropped, not
// copied. Only a vault record, moved or already there, makes the phone count as set up.
const MigrationCase migrationCases[] = {
    {"nothing_to_move", none, none, none, none, none, none, false},
    {"vault_moved", oldRecord, none, none, none, oldRecord.toUtf8(), none, true},
    {"vault_kept_over_old", oldRecord, none, itemRecord, none, itemRecord, none, true},
    {"link_moved", none, u"0a:0b:0c:0d:0e:0f"_qs, none, none, none, QByteArray("0a:0b:0c:0d:0e:0f"), false},
    {"link_empty_not_copied", none, QString(), none, none, none, none, false},
    {"link_kept_over_old", none, u"0a:0b:0c:0d:0e:0f"_qs, none, QByteArray("3e:91:07:c4:5b:d2"), none, QByteArray("3e:91:07:c4:5b:d2"), false},
    {"both_moved", oldRecord, u"0a:0b:0c:0d:0e:0f"_qs, none, none, oldRecord.toUtf8(), QByteArray("0a:0b:0c:0d:0e:0f"), true},
};

// Named from the labels like the other tables.
INSTANTIATE_TEST_SUITE_P(Table, Migration, ::testing::ValuesIn(migrationCases), [](const auto &info) { return std::string(info.param.label); });

} // namespace
