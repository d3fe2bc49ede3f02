// SPDX-License-Identifier: MIT
#include "navigationpolicy.h"

#include "rewritelink.h"

#include <QStringList>

namespace {

// The path's segments as the computer's server reads them: percent-escapes
// decoded once (so "%2F" is a "/" and "%62uild" is "build"), empty segments
// from repeated slashes dropped, and "." and ".." taken as the server takes them.
QStringList segmentsAsServed(const QUrl &url)
{
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toUtf8()));
    QStringList segments;
    for (const QString &segment : decoded.split(u'/', Qt::SkipEmptyParts)) {
        if (segment == u".")
            continue;
        if (segment == u"..") {
            if (!segments.isEmpty())
                segments.removeLast();
            continue;
        }
        segments.append(segment);
    }
    return segments;
}

} // namespace

bool isBuildPath(const QUrl &url)
{
    const QStringList segments = segmentsAsServed(url);
    return !segments.isEmpty() && segments.first() == u"build";
}

NavigationAnswer navigationPolicy(const QUrl &requested)
{
    if (requested.isEmpty())
        return {NavigationDecision::Cancel, {}};
    if (requested.scheme() == u"about" || requested.scheme() == u"blob")
        return {NavigationDecision::Allow, {}};
    const QUrl rewritten = rewriteLink(requested);
    if (isBuildPath(rewritten))
        return {NavigationDecision::Cancel, {}};
    if (rewritten.toString() == requested.toString())
        return {NavigationDecision::Allow, {}};
    // The rewritten load comes back through here and is then allowed.
    return {NavigationDecision::CancelAndLoad, rewritten};
}

std::optional<QUrl> newWindowTarget(const QUrl &requested)
{
    if (requested.isEmpty())
        return std::nullopt;
    const QUrl rewritten = rewriteLink(requested);
    if (isBuildPath(rewritten))
        return std::nullopt;
    return rewritten;
}
