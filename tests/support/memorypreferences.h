// SPDX-License-Identifier: MIT
#pragma once

#include "platform/legacypreferences.h"

#include <QHash>
#include <QMutex>

class MemoryPreferences final : public LegacyPreferences
{
public:
    // Looks up under the mutex; nullopt tells a missing key apart from one stored with an empty
    // value.
    std::optional<QString> text(const QString &key) override
    {
        QMutexLocker lock(&m_mutex);
        auto it = values.find(key);
        if (it == values.end())
            return std::nullopt;
        return *it;
    }
    void remove(const QString &key) override
    {
        QMutexLocker lock(&m_mutex);
        values.remove(key);
    }

    // Public so a test can arrange or inspect the preferences directly, since the class itself
    // offers no way to set a value.
    QHash<QString, QString> values;

private:
    QMutex m_mutex;
};
