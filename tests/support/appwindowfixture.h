// SPDX-License-Identifier: MIT
#pragma once

// The app's whole window on a copy in memory, with the reference household
// computer beside it: what the window tests share. A test makes `services`
// (and so the home it shows) before `ui.load()`; at the end the window's
// work is settled and any QML warning fails the test.

#include "copy/vault.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "qmlwindow.h"
#include "screenservices.h"

#include <gtest/gtest.h>

#include <memory>

class AppWindowFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_COMPUTER_STARTED(computer); }
    void TearDown() override
    {
        if (services)
            services->settle();
        ui.engine.reset();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    }

    /** Waits for an item read out under this name; null when none came. */
    QQuickItem *waitFor(const QString &name, int limitMs = 20000)
    {
        eventually([&] { return ui.named(name) != nullptr; }, limitMs);
        return ui.named(name);
    }

    HouseholdComputer computer;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    std::unique_ptr<ScreenServices> services;
    QmlWindow ui;
};
