// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <optional>

/** The plain preferences of older builds; read once to move their data into the secure store. */
class LegacyPreferences
{
public:
    virtual ~LegacyPreferences() = default;
    /** The text under key, or none when the key is missing or holds no text. */
    virtual std::optional<QString> text(const QString &key) = 0;
    virtual void remove(const QString &key) = 0;
};

/** QSettings under the app's organisation and name. */
class SettingsPreferences final : public LegacyPreferences
{
public:
    std::optional<QString> text(const QString &key) override;
    void remove(const QString &key) override;
};
