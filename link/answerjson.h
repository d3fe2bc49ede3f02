// SPDX-License-Identifier: MIT
#pragma once

// The computer's answer parsed with simdjson, for the readers that turn its
// lists into rows: a carry can be megabytes, which a QJsonDocument builds
// into a tree of values only for the readers to copy them out again.

#include "link/callcomputer.h"

#include <QByteArray>
#include <QString>

#include <simdjson.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string_view>

/** One value of an answer; none when its key is absent. */
using JsonField = std::optional<simdjson::dom::element>;

class AnswerJson
{
public:
    /**
     * The answer's object as sent, a bare list as its "results", anything
     * else (a body that is not JSON included) as an empty object. The body
     * is parsed where it lies when it has room behind it for the parser's
     * look-ahead, which it is given otherwise.
     */
    static AnswerJson parse(QByteArray body);

    /** The value under `key`; the last one when the key is given twice, as the JSON reader reads it. */
    JsonField value(std::string_view key) const;
    bool contains(std::string_view key) const { return value(key).has_value(); }

private:
    std::unique_ptr<simdjson::dom::parser> m_parser;
    std::optional<simdjson::dom::element> m_root;
};

/** The value under `key` of an object (the last one when given twice); none for anything but an object. */
JsonField fieldOf(simdjson::dom::element object, std::string_view key);

/** `jsonText` of a parsed value: strings unchanged, numbers as their decimal text, true and false as "1" and "0", else empty. */
QString jsonText(JsonField value);

class RecentTexts;
/** `jsonText`, a string sharing the text of a recent equal one (names repeat row after row). */
QString jsonText(JsonField value, RecentTexts &recent);

/** The text of the first of the object's keys whose text is not empty; empty when all are. */
QString firstJsonText(simdjson::dom::element object, std::initializer_list<std::string_view> keys);

/** What `callComputerParsed` makes of an answer: the parsed answer, or the computer's refusal. */
Result<AnswerJson> parseAnswer(ComputerAnswer answer);

/**
 * `callComputerReading` for the row readers: the answer is parsed with
 * simdjson on a worker and handed to `read` there, as an `AnswerJson`
 * (an object, a bare list as "results"). `read` must be safe on any thread.
 */
template<typename Read>
[[nodiscard]] QCoro::Task<Result<std::invoke_result_t<Read, const AnswerJson &>>>
callComputerParsed(QNetworkAccessManager &network, ComputerRequest request, Read read, QPointer<Cancellation> cancellation = {})
{
    using Value = std::invoke_result_t<Read, const AnswerJson &>;
    auto exchanged = co_await exchangeWithComputer(network, std::move(request), cancellation);
    if (!exchanged)
        co_return exchanged.error();
    // Built before the co_await: GCC 12 mishandles a capturing lambda made inside one.
    auto readOnWorker = [answer = std::move(exchanged).value(), read = std::move(read)]() mutable -> Result<Value> {
        const Result<AnswerJson> parsed = parseAnswer(std::move(answer));
        if (!parsed)
            return parsed.error();
        return read(parsed.value());
    };
    auto reading = workerResult(QtConcurrent::run(std::move(readOnWorker)));
    co_return co_await reading;
}
