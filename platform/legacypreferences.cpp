// SPDX-License-Identifier: MIT
#include "legacypreferences.h"

#include <QSettings>

std::optional<QString> SettingsPreferences::text(const QString &key)
{
    // A default QSettings reads the app's organisation and name. A key holding a number or a list
    // is refused rather than converted to text.
    const QVariant value = QSettings().value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

void SettingsPreferences::remove(const QString &key)
{
    QSettings settings;
    settings.remove(key);
    settings.sync();
}
