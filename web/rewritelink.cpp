// SPDX-License-Identifier: MIT
#include "rewritelink.h"

#include <QStringList>

namespace {

QString withoutBrackets(QString host)
{
    while (host.startsWith(u'['))
        host.remove(0, 1);
    while (host.endsWith(u']'))
        host.chop(1);
    return host;
}

// Four decimal numbers of 0 to 255. A public name that happens to have four
// labels (www.example.co.uk) is not the computer, and its secure link must
// stay secure.
bool isIPv4(const QString &host)
{
    const QStringList numbers = host.split(u'.');
    if (numbers.size() != 4)
        return false;
    for (const QString &number : numbers) {
        if (number.isEmpty() || number.size() > 3)
            return false;
        for (const QChar digit : number) {
            if (digit < u'0' || digit > u'9')
                return false;
        }
        if (number.toInt() > 255)
            return false;
    }
    return true;
}

// The computer is reached by its IPv4 address, or as localhost on the machine itself.
bool isLocalHost(const QString &host)
{
    return host == u"localhost" || isIPv4(host);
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
    // A name and password meant for the secure port are not sent in the clear.
    plain.setUserInfo(QString());
    plain.setHost(host);
    plain.setPort(4782);
    return plain.isValid() ? plain : url;
}
