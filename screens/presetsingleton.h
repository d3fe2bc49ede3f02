// SPDX-License-Identifier: MIT
#pragma once

#include <QJSEngine>

class QQmlEngine;

/**
 * A view model that main() builds with its services and QML reaches as a
 * singleton: QML gets the preset instance, owned by C++, instead of making
 * one of its own.
 */
template<typename ViewModel>
class PresetSingleton
{
public:
    static void preset(ViewModel *instance) { s_instance = instance; }
    static ViewModel *create(QQmlEngine *, QJSEngine *)
    {
        Q_ASSERT(s_instance);
        QJSEngine::setObjectOwnership(s_instance, QJSEngine::CppOwnership);
        return s_instance;
    }

private:
    static inline ViewModel *s_instance = nullptr;
};
