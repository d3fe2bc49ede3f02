// SPDX-License-Identifier: MIT
// The JSON the phone parses and writes in bulk, each held against a named
// baseline measured alternately in the same run (processor time, medians):
//
// - decoding the large copy's stored form (largecopy.h, about 11.5 MB):
//   readPocketJson against QJsonDocument::fromJson of the same bytes (goal:
//   at most 0.25x), and against the hand-written reader it replaced
//   (previouspocketreader.h); beside them, the two parts no such reader
//   can shed: building the rows alone (a QString per text, from UTF-8
//   already in memory) and simdjson's walk alone (no values made);
// - a carry answer of 50,000 messages, parsed and read into rows
//   (AnswerJson::parse and readCarry) against QJsonDocument::fromJson of the
//   same body alone (goal: at most 0.25x), and beside them simdjson's
//   parse alone;
// - writing the stored form: writePocketJson against RapidJSON's Writer
//   writing the same keys and values from the same copy;
// - the vault record's base64 (the 15 MB box): decodeBase64 against
//   OpenSSL's EVP_DecodeBlock on the same text.

#include "copy/pocketjson.h"
#include "copy/rowids.h"
#include "largecopy.h"
#include "measures.h"
#include "memorystore.h"
#include "platform/base64.h"
#include "platform/utf8text.h"
#include "previouspocketreader.h"
#include "link/answerjson.h"
#include "sync/carry.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <simdjson.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>
#include <functional>
#include <map>

namespace {

/** Runs each contender once per iteration, in turn, and reports the medians and their ratios to the first. */
void compare(benchmark::State &state, const std::vector<std::pair<const char *, std::function<bool()>>> &contenders)
{
    std::vector<std::vector<double>> seconds(contenders.size());
    for (auto _ : state) {
        double first = 0;
        for (std::size_t i = 0; i < contenders.size(); ++i) {
            const double start = processSeconds();
            const bool ok = contenders[i].second();
            const double took = processSeconds() - start;
            if (!ok)
                state.SkipWithError(contenders[i].first);
            seconds[i].push_back(took);
            if (i == 0)
                first = took;
        }
        state.SetIterationTime(first);
    }
    const double ours = median(seconds[0]);
    state.counters[std::string(contenders[0].first) + "_ms"] = ours * 1e3;
    for (std::size_t i = 1; i < contenders.size(); ++i) {
        const double other = median(seconds[i]);
        state.counters[std::string(contenders[i].first) + "_ms"] = other * 1e3;
        state.counters[std::string("ratio_to_") + contenders[i].first] = ours / other;
    }
}

/** The bytes as the vault hands them over: with room behind them for the parser's look-ahead. */
QByteArray withRoom(QByteArray bytes)
{
    bytes.reserve(bytes.size() + simdjson::SIMDJSON_PADDING);
    return bytes;
}

/** The large copy's texts as UTF-8, each row's in its own bytes, as a parser hands them out. */
struct RowTexts {
    std::vector<std::array<std::string, 4>> messages;
    std::vector<std::array<std::string, 3>> notes;
};

RowTexts rowTexts(const Pocket &pocket)
{
    RowTexts texts;
    for (const MessageRow &row : pocket.messages)
        texts.messages.push_back({row.from.toStdString(), row.to.toStdString(), row.text.toStdString(), row.time.toStdString()});
    for (const NoteRow &row : pocket.notes)
        texts.notes.push_back({row.name.toStdString(), row.text.toStdString(), row.time.toStdString()});
    return texts;
}

/**
 * What any reader into QString rows pays, with no JSON at all: the rows,
 * their ids and a QString made (and freed) for every text.
 */
bool rowsAlone(const RowTexts &texts)
{
    Pocket pocket;
    RowIds messageIds(texts.messages.size());
    pocket.messages.reserve(qsizetype(texts.messages.size()));
    for (const auto &row : texts.messages)
        pocket.messages.append({.id = messageIds.next(), .from = utf8Text(row[0]), .to = utf8Text(row[1]), .text = utf8Text(row[2]), .time = utf8Text(row[3])});
    RowIds noteIds(texts.notes.size());
    pocket.notes.reserve(qsizetype(texts.notes.size()));
    for (const auto &row : texts.notes)
        pocket.notes.append({.id = noteIds.next(), .name = utf8Text(row[0]), .text = utf8Text(row[1]), .time = utf8Text(row[2])});
    return pocket.messages.size() == 50'000;
}

/** simdjson's own share: the stored form parsed and walked, every text's bytes found, nothing made of them. */
bool simdjsonWalkAlone(const QByteArray &stored)
{
    simdjson::ondemand::parser parser;
    const simdjson::padded_string_view view(stored.constData(), std::size_t(stored.size()), std::size_t(stored.capacity()));
    simdjson::ondemand::document document = parser.iterate(view);
    std::size_t texts = 0;
    std::size_t bytes = 0;
    for (auto member : document.get_object()) {
        simdjson::ondemand::value value = member.value();
        if (value.type() != simdjson::ondemand::json_type::array) {
            (void)value.raw_json_token();
            continue;
        }
        for (auto element : value.get_array())
            for (auto field : element.get_object()) {
                simdjson::ondemand::value text = field.value();
                bytes += text.raw_json_token().size();
                (void)text.get_raw_json_string();
                ++texts;
            }
    }
    return texts > 200'000 && bytes > 0;
}

void BM_DecodeLargeCopy(benchmark::State &state)
{
    const QByteArray stored = withRoom(writePocketJson(largeCopy()));
    const RowTexts texts = rowTexts(largeCopy());
    MemoryStore store;
    SecureItems items(store);
    compare(state, {{"readPocketJson",
                     [&] {
                         const PocketReading reading = readPocketJson(stored, items);
                         return reading.pocket && reading.pocket->messages.size() == 50'000;
                     }},
                    {"fromJson", [&] { return QJsonDocument::fromJson(stored).isObject(); }},
                    {"previous_reader",
                     [&] {
                         const auto pocket = previousPocketJson::read(stored);
                         return pocket && pocket->messages.size() == 50'000;
                     }},
                    {"rows_alone", [&] { return rowsAlone(texts); }},
                    {"simdjson_walk_alone", [&] { return simdjsonWalkAlone(stored); }}});
    state.counters["stored_MiB"] = double(stored.size()) / 1048576.0;
}
BENCHMARK(BM_DecodeLargeCopy)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

/** A carry answer as the computer sends it: the phone's name, 50,000 plain messages, a few members and notes. */
QByteArray carryAnswer()
{
    QJsonArray messages;
    const QString words = u"dinner keys tonight bins garden shopping train later school bread call weekend "_qs;
    for (int i = 0; i < 50'000; ++i)
        messages.append(QJsonObject{{u"from_name"_qs, i % 3 ? u"Ann"_qs : u"kitchenpad"_qs},
                                    {u"to_name"_qs, i % 3 ? u"kitchenpad"_qs : u"Ben"_qs},
                                    {u"text"_qs, (u"#%1 "_qs.arg(i) + words).left(20 + (i * 37) % 81)},
                                    {u"time"_qs, u"2024-11-%1 09:%2"_qs.arg(1 + i % 28).arg(i % 60)},
                                    {u"id"_qs, i}});
    QJsonArray notes;
    for (int i = 0; i < 200; ++i)
        notes.append(QJsonObject{{u"name"_qs, u"Ben"_qs}, {u"text"_qs, words}, {u"time"_qs, u"2024-10-01 19:40"_qs}});
    QJsonArray members;
    for (int i = 0; i < 8; ++i)
        members.append(QJsonObject{{u"name"_qs, u"Member %1"_qs.arg(i)}, {u"active"_qs, i % 2 == 0}});
    const QJsonObject answer{{u"name"_qs, u"kitchenpad"_qs}, {u"messages"_qs, messages}, {u"notes"_qs, notes}, {u"members"_qs, members},
                             {u"directory"_qs, QJsonArray{QJsonObject{{u"title"_qs, u"Plumber"_qs}}}}};
    return QJsonDocument(answer).toJson(QJsonDocument::Compact);
}

void BM_ParseCarry50k(benchmark::State &state)
{
    // As the exchange hands it over (httpexchange.cpp): with room behind it.
    const QByteArray body = withRoom(carryAnswer());
    compare(state, {{"parse_and_readCarry",
                     [&] {
                         const CarryResult carry = readCarry(AnswerJson::parse(body));
                         return carry.messages.size() == 50'000 && carry.name == u"kitchenpad"_qs;
                     }},
                    {"fromJson", [&] { return QJsonDocument::fromJson(body).isObject(); }},
                    {"simdjson_parse_alone", [&] { return AnswerJson::parse(body).contains("messages"); }}});
    state.counters["body_MiB"] = double(body.size()) / 1048576.0;
}
BENCHMARK(BM_ParseCarry50k)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- RapidJSON writing the stored form, for the comparison ---

using RapidWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void text(RapidWriter &out, const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    out.String(utf8.constData(), rapidjson::SizeType(utf8.size()));
}

void field(RapidWriter &out, const char *key, const QString &value)
{
    out.Key(key);
    text(out, value);
}

template<typename Row, typename Write>
void rows(RapidWriter &out, const char *key, const QList<Row> &list, Write write, qsizetype from = 0)
{
    out.Key(key);
    out.StartArray();
    for (qsizetype i = from; i < list.size(); ++i) {
        out.StartObject();
        write(list[i]);
        out.EndObject();
    }
    out.EndArray();
}

QByteArray rapidPocketJson(const Pocket &p)
{
    rapidjson::StringBuffer buffer;
    RapidWriter out(buffer);
    auto dir = [&out](const DirRow &r) {
        field(out, "about", r.about), field(out, "href", r.href), field(out, "name", r.name), field(out, "title", r.title);
    };
    out.StartObject();
    rows(out, "ask", p.ask, [&out](const AskTurn &r) { field(out, "content", r.content), field(out, "role", r.role); },
         std::max<qsizetype>(0, p.ask.size() - 12));
    field(out, "devicePrivate", p.devicePrivate);
    field(out, "devicePublic", p.devicePublic);
    rows(out, "directory", p.directory, dir);
    field(out, "door", p.door);
    rows(out, "events", p.events, dir);
    rows(out, "games", p.games, dir);
    field(out, "mac", p.mac);
    rows(out, "mapHits", p.mapHits, dir);
    rows(out, "members", p.members, [&out](const PersonRow &r) {
        out.Key("active");
        out.Bool(r.active);
        field(out, "name", r.name);
    });
    rows(out, "messages", p.messages, [&out](const MessageRow &r) {
        field(out, "from_name", r.from), field(out, "text", r.text), field(out, "time", r.time), field(out, "to_name", r.to);
    });
    rows(out, "movies", p.movies, dir);
    field(out, "name", p.name);
    rows(out, "news", p.news, [&out](const Story &r) {
        field(out, "body", r.body), field(out, "deck", r.deck), field(out, "source", r.source), field(out, "title", r.title);
    });
    rows(out, "notes", p.notes, [&out](const NoteRow &r) { field(out, "name", r.name), field(out, "text", r.text), field(out, "time", r.time); });
    rows(out, "outbox", p.outbox, [&out](const OutItem &r) {
        field(out, "id", r.id), field(out, "keyChanged", r.keyChanged ? u"yes"_qs : QString()), field(out, "kind", r.kind);
        field(out, "name", r.name), field(out, "text", r.text), field(out, "to", r.to), field(out, "trust", r.trustNewKey ? u"yes"_qs : QString());
    });
    out.Key("personKeys");
    out.StartObject();
    for (auto it = p.personKeys.begin(); it != p.personKeys.end(); ++it) {
        const QByteArray key = it.key().toUtf8();
        out.Key(key.constData(), rapidjson::SizeType(key.size()));
        text(out, it.value());
    }
    out.EndObject();
    field(out, "radio", p.radio);
    field(out, "sealPublic", p.sealPublic);
    rows(out, "shares", p.shares, dir);
    out.EndObject();
    return QByteArray(buffer.GetString(), qsizetype(buffer.GetSize()));
}

void BM_WriteLargeCopy(benchmark::State &state)
{
    const Pocket pocket = largeCopy();
    if (rapidPocketJson(pocket) != writePocketJson(pocket))
        state.SkipWithError("RapidJSON wrote other bytes for the large copy");
    compare(state, {{"writePocketJson", [&] { return !writePocketJson(pocket).isEmpty(); }},
                    {"rapidjson_writer", [&] { return !rapidPocketJson(pocket).isEmpty(); }}});
}
BENCHMARK(BM_WriteLargeCopy)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DecodeBase64Box(benchmark::State &state)
{
    // The size of the large copy's box, as the record holds it.
    QByteArray box(12 * 1024 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < box.size(); ++i)
        box[i] = char(i * 131 + (i >> 9));
    const QByteArray text = box.toBase64();
    compare(state, {{"decodeBase64",
                     [&] {
                         const auto decoded = decodeBase64(QByteArrayView(text));
                         return decoded && decoded->size() == box.size();
                     }},
                    {"openssl_decodeblock", [&] {
                         QByteArray out(text.size() / 4 * 3, Qt::Uninitialized);
                         return EVP_DecodeBlock(reinterpret_cast<unsigned char *>(out.data()), reinterpret_cast<const unsigned char *>(text.constData()),
                                                int(text.size()))
                                > 0;
                     }}});
}
BENCHMARK(BM_DecodeBase64Box)->Iterations(7)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("goals: BM_DecodeLargeCopy ratio_to_fromJson <= 0.25; BM_ParseCarry50k ratio_to_fromJson <= 0.25\n");
    return 0;
}
