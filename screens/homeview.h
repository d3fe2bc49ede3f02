// SPDX-License-Identifier: MIT
#pragma once

#include "home/phonehome.h"
#include "screens/presetsingleton.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

/** The home as the screens see it: which screen to show, and a summary of the open copy. */
class HomeView : public QObject, public PresetSingleton<HomeView>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(Screen screen READ screen NOTIFY changed)
    Q_PROPERTY(QString memberName READ memberName NOTIFY changed)
    Q_PROPERTY(int waitingCount READ waitingCount NOTIFY changed)
public:
    enum Screen { Setup, Unlock, Tabs };
    Q_ENUM(Screen)

    explicit HomeView(PhoneHome &home, QObject *parent = nullptr);

    Screen screen() const;
    QString memberName() const;
    int waitingCount() const;

    PhoneHome &home() { return m_home; }

Q_SIGNALS:
    void changed();

private:
    PhoneHome &m_home;
};
