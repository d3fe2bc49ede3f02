// SPDX-License-Identifier: MIT
#include "navigationpolicy.h"

#include "rewritelink.h"

bool isBuildPath(const QUrl &url)
{
    const QString path = url.path();
    return path == u"/build" || path.startsWith(u"/build/");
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
