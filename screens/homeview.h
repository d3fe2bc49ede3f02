// SPDX-License-Identifier: MIT
#pragma once

#include "home/phonehome.h"
#include "screens/presetsingleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

/** The home as the screens see it: which screen to show. */
class HomeView : public QObject, public PresetSingleton<HomeView>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
public:
    enum Screen { Setup, Unlock, Tabs };
    Q_ENUM(Screen)

    explicit HomeView(PhoneHome &home, QObject *parent = nullptr);

    Screen screen() const;

    PhoneHome &home() { return m_home; }

Q_SIGNALS:
    void changed();

private:
    PhoneHome &m_home;
};
