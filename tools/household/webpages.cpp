// SPDX-License-Identifier: MIT
#include "webpages.h"

#include <QJsonObject>
#include <QStringList>

namespace {

QString escaped(const QString &text)
{
    // All text that comes from the data or a title goes through this before it is inserted into
    // HTML.
    return text.toHtmlEscaped();
}

// The title is escaped here, but main is inserted as it is, so callers pass markup that is already
// escaped. The secure links use the host the page was asked on, at port 4780.
QString page(const QString &title, const QString &main, const QString &host)
{
    const QString secure = u"https://"_qs + host + u":4780"_qs;
    return u"<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Household · "_qs + escaped(title)
        + u"</title>\n<style>body{font-family:sans-serif;background:#0b1210;color:#f5f0e6}#publish-phone-note{display:none}</style></head>\n"
          "<body>\n"
          "<nav class=\"pc-only-nav\"><a href=\"/\">Home</a> <a href=\"/directory\">Directory</a> "
          "<a href=\"/build/\">Build</a> <a href=\"/build/editor\">Page editor</a></nav>\n"
          "<div class=\"pc-only-settings\">Screen, speakers and power of this computer.</div>\n"
          "<p id=\"publish-phone-note\">You are reading the household platform on your phone.</p>\n"
          "<main><h1>"_qs
        + escaped(title) + u"</h1>\n"_qs + main + u"\n<p><a href=\""_qs + secure + u"/calendar\">Calendar</a> · <a href=\""_qs + secure
        + u"/directory?view=all#top\">Everything</a> · <a href=\"/buildings\">Buildings</a></p></main>\n</body></html>\n"_qs;
}

QString listOf(const QJsonArray &rows, const char16_t *titleKey, const char16_t *aboutKey)
{
    QString items;
    for (const QJsonValue &row : rows) {
        const QJsonObject object = row.toObject();
        const QString href = object.value(u"href").toString();
        const QString title = escaped(object.value(QStringView(titleKey)).toString());
        // A row without an href shows its title as plain text instead of as a link. Missing fields
        // show as empty text.
        items += u"<li>"_qs + (href.isEmpty() ? title : u"<a href=\""_qs + escaped(href) + u"\">"_qs + title + u"</a>"_qs) + u" — "_qs
            + escaped(object.value(QStringView(aboutKey)).toString()) + u"</li>\n"_qs;
    }
    return u"<ul>\n"_qs + items + u"</ul>"_qs;
}

} // namespace

std::optional<QByteArray> platformPicture(const QString &path)
{
    // Only this exact path has a picture, so any other path gives none.
    if (path != u"/gallery/garden.svg")
        return std::nullopt;
    return QByteArrayLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"320\" height=\"180\">"
                             "<rect width=\"320\" height=\"180\" fill=\"#6a9f58\"/><circle cx=\"260\" cy=\"40\" r=\"24\" fill=\"#f2d36b\"/></svg>\n");
}

QString servedPath(const QString &path)
{
    QStringList segments;
    // SkipEmptyParts merges repeated slashes. A ".." at the top is dropped, so "/../x" reads as
    // "/x". For example, "/a//./b/../c/" becomes "/a/c/".
    for (const QString &segment : path.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    // The trailing slash is kept only when a segment remains, so "/" and "/./" both give "/".
    const bool folder = path.endsWith(u'/') && !segments.isEmpty();
    return u'/' + segments.join(u'/') + (folder ? u"/"_qs : QString());
}

std::optional<QByteArray> platformPage(const QString &requested, const QString &host, const HouseholdData &data)
{
    // Matching uses the resolved path, so "/build/../directory" is served as "/directory".
    const QString path = servedPath(requested);
    if (path == u"/")
        return page(u"Home"_qs, u"<p>Good to see you. Messages, notes and the calendar are one tap away.</p>"_qs, host).toUtf8();
    if (path == u"/directory" || path == u"/directory/")
        return page(u"Directory"_qs, listOf(data.directory, u"title", u"about"), host).toUtf8();
    if (path == u"/calendar" || path == u"/calendar/")
        return page(u"Calendar"_qs, listOf(data.events, u"title", u"start"), host).toUtf8();
    // This path has no trailing-slash form, so "/gallery/" falls through to the directory entries.
    if (path == u"/gallery")
        return page(u"Gallery"_qs, u"<p>The garden this spring.</p>\n<p><img src=\"/gallery/garden.svg\" alt=\"The garden\" width=\"320\" height=\"180\"></p>"_qs, host)
            .toUtf8();
    if (path == u"/buildings")
        return page(u"Buildings"_qs, u"<p>The house, the shed and the garage, with their keys and meters.</p>"_qs, host).toUtf8();
    // The building tools exist on the computer; phones are kept out of them.
    if (path == u"/build" || path.startsWith(u"/build/"))
        return page(u"Build"_qs, u"<p>Page editor and layout tools of this computer.</p>"_qs, host).toUtf8();
    // Fixed pages are checked first, so a directory href that equals one of them is never reached.
    // An href matches the path or the path followed by "/".
    for (const QJsonValue &row : data.directory) {
        const QJsonObject entry = row.toObject();
        const QString href = entry.value(u"href").toString();
        if (!href.isEmpty() && (path == href || path + u'/' == href))
            return page(entry.value(u"title").toString(), u"<p>"_qs + escaped(entry.value(u"about").toString()) + u"</p>"_qs, host).toUtf8();
    }
    return std::nullopt;
}
