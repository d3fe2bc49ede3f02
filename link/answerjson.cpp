// SPDX-License-Identifier: MIT
#include "answerjson.h"

#include "link/jsontext.h"
#include "platform/httpexchange.h"
#include "platform/recenttexts.h"
#include "platform/utf8text.h"

#include <QJsonDocument>

// The exchange leaves room behind a body it reads for the parser's look-ahead, so the body is parsed where it lies.
static_assert(bodyRoomBehind >= qsizetype(simdjson::SIMDJSON_PADDING));

namespace {

std::optional<simdjson::dom::element> parsed(simdjson::dom::parser &parser, QByteArray &body)
{
    if (body.capacity() - body.size() < qsizetype(simdjson::SIMDJSON_PADDING))
        body.reserve(body.size() + qsizetype(simdjson::SIMDJSON_PADDING));
    const simdjson::padded_string_view view(body.constData(), std::size_t(body.size()), std::size_t(body.capacity()));
    simdjson::dom::element root;
    if (parser.parse(view).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    return root;
}

} // namespace

AnswerJson AnswerJson::parse(QByteArray body)
{
    AnswerJson answer;
    answer.m_parser = std::make_unique<simdjson::dom::parser>();
    // A raw byte-order mark is read as the JSON reader reads it (see utf8text.h).
    if (!holdsByteOrderMark(body))
        answer.m_root = parsed(*answer.m_parser, body);
    // A bare text, number or literal is not JSON to the JSON reader of this Qt.
    if (answer.m_root && !answer.m_root->is_object() && !answer.m_root->is_array()) {
        answer.m_root.reset();
        return answer;
    }
    if (!answer.m_root) {
        // The little the JSON reader lets through that the parser refuses
        // (raw control characters in a text, integers beyond 64 bits, bad
        // escapes) is read as that reader writes it back.
        const QJsonDocument document = QJsonDocument::fromJson(body);
        if (document.isObject() || document.isArray()) {
            QByteArray rewritten = document.toJson(QJsonDocument::Compact);
            answer.m_root = parsed(*answer.m_parser, rewritten);
        }
    }
    return answer;
}

JsonField AnswerJson::value(std::string_view key) const
{
    if (!m_root)
        return std::nullopt;
    if (m_root->is_array())
        return key == "results" ? m_root : std::nullopt;
    return fieldOf(*m_root, key);
}

JsonField fieldOf(simdjson::dom::element object, std::string_view key)
{
    simdjson::dom::object members;
    if (object.get_object().get(members) != simdjson::SUCCESS)
        return std::nullopt;
    JsonField found;
    for (simdjson::dom::key_value_pair member : members)
        if (member.key == key)
            found = member.value;
    return found;
}

QString jsonText(JsonField value)
{
    if (!value)
        return {};
    switch (value->type()) {
    case simdjson::dom::element_type::STRING: {
        return utf8Text(std::string_view(*value));
    }
    case simdjson::dom::element_type::BOOL:
        return bool(*value) ? QStringLiteral("1") : QStringLiteral("0");
    // Every number as the double the JSON reader makes of it.
    case simdjson::dom::element_type::INT64:
        return numberText(double(int64_t(*value)));
    case simdjson::dom::element_type::UINT64:
        return numberText(double(uint64_t(*value)));
    case simdjson::dom::element_type::DOUBLE:
        return numberText(double(*value));
    default:
        return {};
    }
}

QString jsonText(JsonField value, RecentTexts &recent)
{
    std::string_view text;
    if (value && value->get_string().get(text) == simdjson::SUCCESS)
        return recent.text(text);
    return jsonText(value);
}

QString firstJsonText(simdjson::dom::element object, std::initializer_list<std::string_view> keys)
{
    for (std::string_view key : keys)
        if (QString value = jsonText(fieldOf(object, key)); !value.isEmpty())
            return value;
    return {};
}
