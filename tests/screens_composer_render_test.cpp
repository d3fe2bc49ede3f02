// SPDX-License-Identifier: MIT
// The composer and the changed-key notice rendered offscreen from the real
// QML and driven the way a screen reader user would, against the reference
// household computer. Any QML warning fails the test.
#include "copy/vault.h"
#include "link/findcomputer.h"
#include "outbox/personkeys.h"
#include "screens/pagecomposer.h"

#include "eventually.h"
#include "householdcomputer.h"
#include "householdphone.h"
#include "memorypreferences.h"
#include "memorystore.h"
#include "qmlwindow.h"
#include "screenservices.h"

#include <QtQml/qqmlextensionplugin.h>

#include <QCoroTask>

#include <gtest/gtest.h>

// Links in the statically built QML plugin so the page types resolve when the window loads a page;
// without it, loadPage cannot find them.
Q_IMPORT_QML_PLUGIN(OrbinPhonePlugin)

namespace {

// Matched as the whole shown text, so any change to the notice's wording makes the lookups below
// find nothing.
const QString keyChangedText = QStringLiteral("That device's key changed. Accept it only if you expected that.");

class ComposerRender : public ::testing::Test
{
protected:
    // The probe supplies the computer's public key, which goes into the pocket before the home
    // opens it. Every test then starts unlocked with this one registered phone.
    void SetUp() override
    {
        ASSERT_COMPUTER_STARTED(computer);
        Pocket phone = registeredPhone(services.network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("ann"));
        ASSERT_FALSE(phone.devicePublic.isEmpty());
        const auto found = QCoro::waitFor(probeComputer(services.network, computer.door(), QString()));
        ASSERT_TRUE(found.has_value());
        phone.sealPublic = found->publicKey;
        services.home.onOpen(phone, QStringLiteral("a long passcode"));
    }

    // The order matters: wait for the gate's pass, drop the QML engine, then settle the services.
    // Warnings are checked last so that any raised while the window is torn down still fail the
    // test.
    void TearDown() override
    {
        EXPECT_TRUE(eventually([&] { return !services.gate.passRunning(); }));
        ui.engine.reset();
        services.settle();
        EXPECT_TRUE(ui.warnings.isEmpty()) << ui.warnings.join(u'\n').toStdString();
    }

    // One pass of the event loop runs queued work from loading before the test inspects the items.
    void show(const QString &place)
    {
        ASSERT_TRUE(ui.loadPage(place));
        QCoreApplication::processEvents();
    }

    // True when ui.named finds an item with this accessible name, drawn or not.
    bool shows(const QString &name) const { return ui.named(name) != nullptr; }

    void type(const QString &field, const QString &text) { ASSERT_TRUE(ui.type(field, text)) << field.toStdString(); }

    // Members are built in declaration order and destroyed in reverse. The vault needs store and
    // preferences, and services need the vault, so ui goes first and computer last.
    HouseholdComputer computer;
    MemoryStore store;
    MemoryPreferences preferences;
    Vault vault{store, preferences};
    ScreenServices services{vault};
    QmlWindow ui;
};

// to and fileName say whether those fields show. An empty textLabel marks a page with no composer.
struct ShownFields {
    QString place;
    bool to;
    bool fileName;
    QString textLabel; // empty: no composer
};

/** What each page's composer shows as it opens: its fields, their labels and their first values, drawn and in its model. */
TEST_F(ComposerRender, EachPageShowsItsFields)
{
    // Places that name no composer page expect every field off and an empty label, except Attic,
    // which falls back to Files.
    const ShownFields cases[] = {
        {u"Messages"_qs, true, false, u"Message"_qs},
        {u"Notes"_qs, false, false, u"Note"_qs},
        {u"Files"_qs, true, true, u"Text"_qs},
        // A name no page has shows the Files page, composer and all.
        {u"Attic"_qs, true, true, u"Text"_qs},
        {u"People"_qs, false, false, QString()},
        {u"Directory"_qs, false, false, QString()},
        {u"Maps"_qs, false, false, QString()},
        {u"Radio"_qs, false, false, QString()},
    };
    // Each case loads its page into the same window, so what one page drew must be gone by the
    // next.
    for (const ShownFields &c : cases) {
        SCOPED_TRACE(c.place.toStdString());
        show(c.place);
        auto *inset = ui.find<QQuickItem>("bottomInset");
        ASSERT_NE(inset, nullptr);
        // The composer is read from the bottom inset itself, so its model and the drawn fields are
        // checked against the same case.
        auto *composer = inset->property("composer").value<PageComposer *>();
        ASSERT_NE(composer, nullptr);
        EXPECT_EQ(composer->shown(), !c.textLabel.isEmpty());
        EXPECT_EQ(composer->showsTo(), c.to);
        EXPECT_EQ(composer->showsFileName(), c.fileName);
        EXPECT_EQ(composer->textLabel(), c.textLabel);
        // The file name starts as note.txt on every page, including those that hide the field.
        EXPECT_EQ(composer->fileName(), u"note.txt");
        EXPECT_TRUE(composer->to().isEmpty());
        EXPECT_TRUE(composer->text().isEmpty());

        EXPECT_EQ(shows(u"To"_qs), c.to);
        EXPECT_EQ(shows(u"File name"_qs), c.fileName);
        for (const QString &label : {u"Message"_qs, u"Note"_qs, u"Text"_qs})
            EXPECT_EQ(shows(label), label == c.textLabel) << label.toStdString();
        EXPECT_EQ(shows(u"Keep on this phone"_qs), !c.textLabel.isEmpty());
        EXPECT_FALSE(shows(u"Accept the new key"_qs));
        if (c.to)
            EXPECT_TRUE(ui.named(u"To"_qs)->property("text").toString().isEmpty());
        if (c.fileName)
            EXPECT_EQ(ui.named(u"File name"_qs)->property("text").toString(), u"note.txt");
        if (!c.textLabel.isEmpty()) {
            EXPECT_TRUE(ui.named(c.textLabel)->property("text").toString().isEmpty());
            // The button spans the composer's width inside its 12-point margins.
            QQuickItem *keep = ui.named(u"Keep on this phone"_qs);
            // Two 12-point margins take 24 from the window's width: a 400-wide window gives a
            // 376-wide button.
            EXPECT_EQ(keep->width(), ui.window->width() - 24);
        }
    }
    // Files is shown again for the screenshot because it draws every composer field.
    show(u"Files"_qs);
    ui.screenshot(u"page-composer"_qs);
}

TEST_F(ComposerRender, KeepingANoteWithTheComputerOff)
{
    // The fixture never sets the home online, so the note stays on the phone and its row reads "on
    // this phone".
    show(u"Notes"_qs);
    type(u"Note"_qs, u"milk and eggs"_qs);
    ASSERT_TRUE(QmlWindow::press(ui.named(u"Keep on this phone"_qs)));
    ASSERT_TRUE(eventually([&] { return shows(u"Kept on this phone."_qs); }));
    EXPECT_TRUE(shows(u"milk and eggs"_qs));
    EXPECT_TRUE(ui.named(u"Note"_qs)->property("text").toString().isEmpty());
    EXPECT_EQ(services.home.pocket()->notes.first().text, u"milk and eggs");
    EXPECT_EQ(services.home.pocket()->notes.first().time, u"on this phone");
    ui.screenshot(u"page-kept"_qs);
}

// ui.click goes through the mouse, not the accessible press, yet it must keep the note the same
// way.
TEST_F(ComposerRender, KeepAnswersATap)
{
    show(u"Notes"_qs);
    type(u"Note"_qs, u"bread"_qs);
    ASSERT_TRUE(ui.click(ui.named(u"Keep on this phone"_qs)));
    ASSERT_TRUE(eventually([&] { return shows(u"Kept on this phone."_qs); }));
    EXPECT_EQ(services.home.pocket()->notes.first().text, u"bread");
}

TEST_F(ComposerRender, AChangedKeyShowsItsNoticeAndTheAcceptButtonOnEveryPage)
{
    // The phone remembers for bo a key that is no longer bo's.
    const QString oldKey = computer.addMember(QStringLiteral("bo"));
    // After the change, the key returned by addMember is bo's old key.
    ASSERT_FALSE(computer.changeMemberKey(QStringLiteral("bo")).isEmpty());
    // The saved copy remembers the old key for bo, so the online send stops at the mismatch and
    // flags the message.
    Pocket start = *services.home.pocket();
    start.personKeys.insert(personKeyName(u"bo"_qs), oldKey);
    services.copy.save(start);
    // Online, the keep sends at once instead of only waiting on the phone.
    services.home.setOnline(true);

    show(u"Messages"_qs);
    type(u"To"_qs, u"bo"_qs);
    type(u"Message"_qs, u"the bins go out tonight"_qs);
    ASSERT_TRUE(QmlWindow::press(ui.named(u"Keep on this phone"_qs)));
    ASSERT_TRUE(eventually([&] { return shows(keyChangedText); }));
    EXPECT_TRUE(shows(u"Accept the new key"_qs));
    // A stopped send keeps the recipient typed but clears the message text.
    EXPECT_EQ(ui.named(u"To"_qs)->property("text").toString(), u"bo");
    EXPECT_TRUE(ui.named(u"Message"_qs)->property("text").toString().isEmpty());
    ui.screenshot(u"page-key-changed"_qs);

    // A page without a composer shows the button as well, and accepting sends at once.
    QVariant pushed;
    QMetaObject::invokeMethod(ui.window, "pushPage", Q_RETURN_ARG(QVariant, pushed), Q_ARG(QVariant, u"People"_qs));
    // The stack takes no input while a page slides in, so the press waits for busy to clear.
    ASSERT_TRUE(eventually([&] { return !ui.find("stack")->property("busy").toBool(); }));
    EXPECT_FALSE(shows(u"Keep on this phone"_qs));
    QQuickItem *accept = ui.named(u"Accept the new key"_qs);
    ASSERT_NE(accept, nullptr);
    // Accepting starts the send itself: the flagged message goes out once, and the computer's bo
    // opens it.
    ASSERT_TRUE(QmlWindow::press(accept));
    ASSERT_TRUE(eventually([&] { return shows(u"Sent."_qs); }));
    EXPECT_FALSE(shows(u"Accept the new key"_qs));
    EXPECT_TRUE(services.home.pocket()->outbox.isEmpty());
    ASSERT_EQ(computer.sends().size(), 1);
    EXPECT_EQ(computer.sends().first().toObject().value(u"openedText").toString(), u"the bins go out tonight");
}

} // namespace
