// SPDX-License-Identifier: MIT
#pragma once

// A place page used against the reference household computer: the app's
// services over the test's Wi-Fi, an open copy pointing at the computer, and
// the page's view model wired to the tabs the way RoomPage.qml wires it.

#include "copy/vault.h"
#include "screens/roompagemodel.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "pagecopies.h"
#include "screenservices.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

class ActionPage : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(computer.started()); }
    void TearDown() override
    {
        page.reset();
        services.settle();
    }

    /** Opens the copy, pointed at the computer, and a fresh page of the place on it. */
    void open(const QString &place, Pocket pocket, bool online)
    {
        pocket.door = computer.door();
        services.home.onOpen(std::move(pocket), QStringLiteral("a long passcode"));
        services.home.setOnline(online);
        page = std::make_unique<RoomPageModel>();
        page->setCopy(&services.copy);
        page->setTabs(&services.tabs);
        page->setPlace(place);
    }

    const Pocket &copy() const { return *services.home.pocket(); }

    /** How many requests for the path (without its query) the computer has received. */
    qsizetype requests(const QString &path)
    {
        qsizetype count = 0;
        for (const QJsonValue &request : computer.log())
            count += request.toObject().value(u"path").toString() == path;
        return count;
    }

    HouseholdComputer computer;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    ScreenServices services{vault};
    std::unique_ptr<RoomPageModel> page;
};

inline QStringList titles(const QList<DirRow> &rows)
{
    QStringList out;
    for (const DirRow &row : rows)
        out.append(row.title);
    return out;
}
