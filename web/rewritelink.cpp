// SPDX-License-Identifier: MIT
#include "rewritelink.h"

namespace {

QString withoutBrackets(QString host)
{
    while (host.startsWith(u'['))
        host.remove(0, 1);
    while (host.endsWith(u']'))
        host.chop(1);
    return host;
}

// The computer is reached by its IPv4 address; a name with four parts is
// taken for one without resolving it.
bool isLocalHost(const QString &host)
{
    return host == u"localhost" || host.split(u'.', Qt::SkipEmptyParts).size() == 4;
}

bool isSecureWebPort(int port)
{
    return port == 4780 || port == 4790 || port == -1;
}

} // namespace

QUrl rewriteLink(const QUrl &url)
{
    if (!url.isValid() || url.scheme() != u"https")
        return url;
    const QString host = withoutBrackets(url.host());
    if (!isLocalHost(host) || !isSecureWebPort(url.port()))
        return url;
    QUrl plain = url;
    plain.setScheme(QStringLiteral("http"));
    plain.setHost(host);
    plain.setPort(4782);
    return plain.isValid() ? plain : url;
}
