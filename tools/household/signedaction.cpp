// SPDX-License-Identifier: MIT
#include "signedaction.h"

#include <QLocale>

#include <cmath>

// The phone must turn its JSON fields into the same text, or the rebuilt text differs and the
// signature fails.
QString fieldText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QJsonValue::Double: {
        const double number = value.toDouble();
        // Whole numbers under 9.2e18 in magnitude still fit qint64, so 3.0 becomes "3". Other
        // numbers use the shortest round-tripping form, so 2.5 becomes "2.5".
        if (std::trunc(number) == number && std::fabs(number) < 9.2e18)
            return QString::number(qint64(number));
        return QString::number(number, 'g', QLocale::FloatingPointShortest);
    }
    default:
        // Null, arrays, objects and missing keys all give empty text.
        return {};
    }
}

std::optional<SignedAction> signedActionFor(const HttpRequest &request, const QJsonObject &body)
{
    // A field that is missing from the body signs as empty text rather than refusing the request.
    auto field = [&](const char16_t *key) { return fieldText(body.value(QStringView(key))); };
    const QString &path = request.path;
    if (request.method == "POST") {
        if (path == u"/api/phone/setup")
            return SignedAction{u"phone-setup"_qs, {field(u"name"), field(u"public")}};
        if (path == u"/api/notes")
            return SignedAction{u"notes"_qs, {field(u"text")}};
        if (path == u"/api/send") {
            // A message that could not be sealed travels as text and is signed over it.
            const QString box = field(u"box");
            // An empty box falls back to the text field, so exactly one of the two is covered by
            // the signature.
            return SignedAction{u"send"_qs, {field(u"to"), box.isEmpty() ? field(u"text") : box}};
        }
        if (path == u"/api/share")
            return SignedAction{u"share"_qs, {field(u"to"), field(u"box"), field(u"name")}};
        return std::nullopt;
    }
    if (request.method == "GET" || request.method == "HEAD") {
        if (path == u"/api/shares")
            return SignedAction{u"shares"_qs, {u"shares"_qs}};
        if (path == u"/api/person-key")
            return SignedAction{u"person-key"_qs, {request.queryItem(u"name").value_or(QString())}};
    }
    // Any other method or path has no signed action, so it is taken unsigned.
    return std::nullopt;
}
