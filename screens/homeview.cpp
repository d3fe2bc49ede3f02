// SPDX-License-Identifier: MIT
#include "homeview.h"

HomeView::HomeView(PhoneHome &home, QObject *parent)
    : QObject(parent)
    , m_home(home)
{
    connect(&m_home, &PhoneHome::changed, this, &HomeView::changed);
}

HomeView::Screen HomeView::screen() const
{
    // Maps the home's screen onto the enum exposed to QML; Tabs is also what is returned if no
    // case matches.
    switch (m_home.screen()) {
    case PhoneHome::Screen::Setup:
        return Setup;
    case PhoneHome::Screen::Unlock:
        return Unlock;
    case PhoneHome::Screen::Tabs:
        break;
    }
    return Tabs;
}
