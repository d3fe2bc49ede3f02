// SPDX-License-Identifier: MIT
#pragma once

// The view models the window's screens reach as singletons, built the way
// main() builds them but over a Wi-Fi of the test's own (householdwifi.h):
// a virtual clock, a stepped sleeper and a gate of their own.

#include "home/phonehome.h"
#include "outbox/outboxgate.h"
#include "screens/opencopy.h"
#include "screens/phonehomeforeign.h"
#include "screens/setupscreen.h"
#include "screens/tabscreen.h"

#include "eventually.h"
#include "householdwifi.h"

#include <QNetworkAccessManager>

#include <memory>

class ScreenServices
{
public:
    explicit ScreenServices(Vault &vault)
        : home(vault)
        , setup(home, vault, network, wifi.discovery())
        , copy(home, network, gate)
        , tabs({.copy = copy, .discovery = wifi.discovery(), .clock = clock, .sleeper = sleeper})
    {
        PhoneHomeForeign::preset(&home);
        OpenCopy::preset(&copy);
        SetupScreen::preset(&setup);
        TabScreen::preset(&tabs);
    }

    /** Lets whatever is still running finish before the services go. */
    void settle()
    {
        tabs.stop();
        // Admission keeps the setup screen busy once it has handed the copy over.
        eventually([&] { return tabs.idle() && (!setup.busy() || home.screen() == PhoneHome::Screen::Tabs); });
        home.sealQueue().waitUntilSettled();
    }

    QNetworkAccessManager network;
    HouseholdWifi wifi{network};
    VirtualClock clock;
    SteppedSleeper sleeper{clock};
    OutboxGate gate;
    PhoneHome home;
    SetupScreen setup;
    OpenCopy copy;
    TabScreen tabs;
};
