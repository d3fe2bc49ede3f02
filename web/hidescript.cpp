// SPDX-License-Identifier: MIT
#include "hidescript.h"

#include <QStringList>

QString hideStyle()
{
    return QStringLiteral(".pc-only-nav,.pc-only-settings,a[href=\"/build/\"],a[href^=\"/build\"]"
                          "{display:none!important}#publish-phone-note{display:block!important}");
}

QString hideScript()
{
    // The style text has no quote of the script's own kind ('), so it goes in as it is.
    return QStringList{
        QStringLiteral("(function(){"),
        QStringLiteral("  var css = '") + hideStyle() + QStringLiteral("';"),
        QStringLiteral("  var tag = document.createElement('style');"),
        QStringLiteral("  tag.textContent = css;"),
        QStringLiteral("  (document.head || document.documentElement).appendChild(tag);"),
        QStringLiteral("})();"),
    }.join(u'\n');
}
