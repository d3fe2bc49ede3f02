// SPDX-License-Identifier: MIT
#include "signingrule.h"

#include "link/jsontext.h"

std::optional<SigningChoice> signingRule(const QString &path, const QString &method, const std::optional<QJsonObject> &body)
{
    // Only POSTs are signed, so a GET even to a listed route gives none.
    if (method != u"POST")
        return std::nullopt;
    // The query is cut off before matching, so "/api/notes?x=1" still matches "/api/notes"; a
    // missing body is read as an object with no fields.
    const QString route = path.section(u'?', 0, 0);
    const QJsonObject fields = body.value_or(QJsonObject());
    auto field = [&](const char16_t *key) { return jsonText(fields.value(QStringView(key))); };

    if (route == u"/api/phone/setup")
        return SigningChoice{QStringLiteral("phone-setup"), {field(u"name"), field(u"public")}};
    if (route == u"/api/notes")
        return SigningChoice{QStringLiteral("notes"), {field(u"text")}};
    if (route == u"/api/send") {
        // A message without a box (its key could not seal it) is signed over its text.
        const QString box = field(u"box");
        return SigningChoice{QStringLiteral("send"), {field(u"to"), box.isEmpty() ? field(u"text") : box}};
    }
    if (route == u"/api/share")
        return SigningChoice{QStringLiteral("share"), {field(u"to"), field(u"box"), field(u"name")}};
    // Every other POST route, /api/ask and /api/join among them, goes unsigned.
    return std::nullopt;
}
