// SPDX-License-Identifier: MIT
// The window as a finger and an on-screen keyboard meet it: what each text
// field asks of the keyboard, a focused field kept above it, controls big
// enough to press, and the swipe from the left edge that goes back.
#include "outbox/keeponphone.h"
#include "screens/theme.h"

#include "appwindowfixture.h"
#include "householdcomputer.h"
#include "householdphone.h"

#include <QtTest/qtesttouch.h>

#include <gtest/gtest.h>

namespace {

constexpr int secretHints = Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText;
constexpr int nameHints = Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase;

enum class Screen { Setup, Unlock, Tabs };

struct FieldHints {
    Screen screen;
    const char *field;
    int hints;
};

const FieldHints fieldHints[] = {
    {Screen::Setup, "nameField", nameHints},
    {Screen::Setup, "passField", secretHints},
    {Screen::Setup, "againField", secretHints},
    {Screen::Unlock, "passField", secretHints},
    {Screen::Tabs, "toField", nameHints},
    {Screen::Tabs, "fileNameField", nameHints},
    {Screen::Tabs, "textField", Qt::ImhNone},
    {Screen::Tabs, "searchField", nameHints},
    {Screen::Tabs, "placesField", Qt::ImhNoAutoUppercase},
};

class Touch : public AppWindowFixture
{
protected:
    /** A copy with one note waiting, sealed under the passcode. */
    Pocket sealedCopy()
    {
        Pocket phone = registeredPhone(network, computer.door(), QStringLiteral("3e:91:07:c4:5b:d2"), QStringLiteral("ann"));
        auto kept = keepOnPhone(phone, QStringLiteral("Notes"), QString(), QStringLiteral("milk and eggs"), QString());
        EXPECT_TRUE(kept.has_value());
        EXPECT_TRUE(vault.sealVault(QStringLiteral("a long passcode"), *kept).ok());
        return *kept;
    }

    /** The place list of an open copy, with the computer away. */
    void showPlaceList()
    {
        const Pocket copy = sealedCopy();
        services = std::make_unique<ScreenServices>(vault);
        services->home.onOpen(copy, QStringLiteral("a long passcode"));
        ASSERT_TRUE(ui.load());
        ASSERT_NE(waitFor(QStringLiteral("Computer off · 1 waiting")), nullptr);
    }

    /** Every visible control under the item that a finger presses. */
    static void pressable(QQuickItem *item, QList<QQuickItem *> &found)
    {
        if (!item->isVisible() || item->opacity() == 0)
            return;
        if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField") || item->inherits("QQuickMouseArea"))
            found.append(item);
        for (QQuickItem *child : item->childItems())
            pressable(child, found);
    }

    /** Fails for each control on the screen shown that is lower than a fingertip. */
    void expectFingerSized(const char *screen)
    {
        QList<QQuickItem *> controls;
        pressable(ui.window->contentItem(), controls);
        EXPECT_FALSE(controls.isEmpty()) << screen;
        for (QQuickItem *control : controls) {
            const QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(control);
            EXPECT_GE(control->height(), Theme::touchTarget)
                << screen << ": " << control->metaObject()->className() << ' ' << control->objectName().toStdString() << " \""
                << (readOut ? readOut->text(QAccessible::Name).toStdString() : std::string()) << '"';
        }
    }

    void expectHints(Screen screen)
    {
        for (const FieldHints &c : fieldHints) {
            if (c.screen != screen)
                continue;
            SCOPED_TRACE(c.field);
            auto *field = ui.find<QQuickItem>(c.field);
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->property("inputMethodHints").value<Qt::InputMethodHints>().toInt(), c.hints);
            // Masked as well, whatever the keyboard makes of the hints.
            const bool secret = c.hints == secretHints;
            EXPECT_EQ(field->property("echoMode").toInt() == 2 /* TextInput.Password */, secret);
        }
    }

    /** A finger's drag along the window at height y, in steps as a real one moves. */
    void drag(QPoint from, int distance, int steps = 10)
    {
        static QPointingDevice *finger = QTest::createTouchDevice();
        QTest::touchEvent(ui.window, finger).press(0, from, ui.window);
        for (int step = 1; step <= steps; ++step)
            QTest::touchEvent(ui.window, finger).move(0, from + QPoint(distance * step / steps, 0), ui.window);
        QTest::touchEvent(ui.window, finger).release(0, from + QPoint(distance, 0), ui.window);
    }

    QNetworkAccessManager network;
};

TEST_F(Touch, SetupAsksTheKeyboardForNamesAndSecretsAndKeepsTheFieldAboveIt)
{
    services = std::make_unique<ScreenServices>(vault);
    services->wifi.computer = computer.door();
    ASSERT_TRUE(ui.load());
    expectHints(Screen::Setup);
    QQuickItem *match = waitFor(QStringLiteral("These words match"));
    ASSERT_NE(match, nullptr);
    expectFingerSized("setup, the words");
    ASSERT_TRUE(QmlWindow::press(match));
    ASSERT_NE(waitFor(QStringLiteral("Passcode again")), nullptr);
    expectFingerSized("setup, this phone");

    // A keyboard whose top is at 200 covers the last passcode field: the form scrolls it above.
    auto *again = ui.find<QQuickItem>("againField");
    ASSERT_NE(again, nullptr);
    QQuickItem *form = again->parentItem();
    while (form && !form->inherits("QQuickFlickable"))
        form = form->parentItem();
    ASSERT_NE(form, nullptr);
    const qreal keyboardTop = 200;
    ASSERT_GT(again->mapToScene(QPointF(0, again->height())).y(), keyboardTop);
    again->forceActiveFocus();
    QMetaObject::invokeMethod(again, "keepAbove", Q_ARG(QVariant, keyboardTop));
    EXPECT_LE(again->mapToScene(QPointF(0, again->height())).y(), keyboardTop);
    // Still inside the form, not under its bar.
    EXPECT_GE(again->mapToScene(QPointF(0, 0)).y(), form->mapToScene(QPointF(0, 0)).y());
}

TEST_F(Touch, UnlockAsksTheKeyboardToHideThePasscode)
{
    sealedCopy();
    services = std::make_unique<ScreenServices>(vault);
    ASSERT_TRUE(ui.load());
    ASSERT_NE(waitFor(QStringLiteral("Passcode")), nullptr);
    expectHints(Screen::Unlock);
    expectFingerSized("unlock");
}

TEST_F(Touch, PlacesPagesAndTheComposerAreFingerSized)
{
    showPlaceList();
    expectFingerSized("the place list");
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Files"))));
    ASSERT_NE(waitFor(QStringLiteral("Keep on this phone")), nullptr);
    expectFingerSized("the Files page and its composer");
    ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Back"))));
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Maps"))));
    ASSERT_NE(waitFor(QStringLiteral("Search places")), nullptr);
    expectFingerSized("the Maps page");
    expectHints(Screen::Tabs);
}

struct EdgeDrag {
    const char *what;
    int fromX;
    int distance;
    bool goesBack;
    int steps = 10;
};

TEST_F(Touch, ARightSwipeFromTheLeftEdgeGoesBack)
{
    showPlaceList();
    auto *stack = ui.find<QQuickItem>("homeStack");
    ASSERT_NE(stack, nullptr);
    const int middle = int(ui.window->height() / 2);
    const EdgeDrag drags[] = {
        {"a short swipe from the edge", 4, 40, false},
        {"a swipe from the middle", int(ui.window->width() / 2), 180, false},
        {"a left swipe", 40, -30, false},
        {"a right swipe from the edge", 4, 200, true},
        // A quick finger: the window merges its moves into one, the drag is
        // taken on that move, and the lift comes next.
        {"a quick right swipe from the edge", 4, 200, true, 1},
    };
    for (const EdgeDrag &d : drags) {
        SCOPED_TRACE(d.what);
        ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Files"))));
        ASSERT_TRUE(eventually([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }));
        drag(QPoint(d.fromX, middle), d.distance, d.steps);
        if (d.goesBack) {
            EXPECT_TRUE(eventually([&] { return stack->property("depth").toInt() == 1; }));
            EXPECT_NE(waitFor(QStringLiteral("Look for the computer")), nullptr);
        } else {
            QCoreApplication::processEvents();
            EXPECT_EQ(stack->property("depth").toInt(), 2);
            ASSERT_TRUE(QmlWindow::press(ui.named(QStringLiteral("Back"))));
            ASSERT_TRUE(eventually([&] { return stack->property("depth").toInt() == 1 && !stack->property("busy").toBool(); }));
        }
    }

    // A finger's tap on "Back" where the edge strip lies over it still goes back.
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Files"))));
    ASSERT_TRUE(eventually([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }));
    QQuickItem *back = ui.named(QStringLiteral("Back"));
    ASSERT_NE(back, nullptr);
    const QPointF onStrip = back->mapToScene(QPointF(0, back->height() / 2)) + QPointF(6, 0);
    drag(onStrip.toPoint(), 0);
    EXPECT_TRUE(eventually([&] { return stack->property("depth").toInt() == 1; }));
    // And a mouse's click there.
    ASSERT_TRUE(QmlWindow::press(waitFor(QStringLiteral("Files"))));
    ASSERT_TRUE(eventually([&] { return stack->property("depth").toInt() == 2 && !stack->property("busy").toBool(); }));
    QTest::mouseClick(ui.window, Qt::LeftButton, Qt::NoModifier, onStrip.toPoint());
    EXPECT_TRUE(eventually([&] { return stack->property("depth").toInt() == 1; }));
}

struct PhoneScreen {
    int width;
    int height;
};

/**
 * Whether the item lies where a finger reaches it: inside the window, or
 * inside a Flickable that scrolls it there.
 */
bool reachable(QQuickItem *item, const QRectF &window)
{
    const QRectF place = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    if (window.contains(place.adjusted(0.5, 0.5, -0.5, -0.5)))
        return true;
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem())
        if (up->inherits("QQuickFlickable"))
            return true;
    return false;
}

/** Every visible item under this one, in the tree's order. */
void visibleItems(QQuickItem *item, QList<QQuickItem *> &found)
{
    if (!item->isVisible() || item->opacity() == 0)
        return;
    found.append(item);
    for (QQuickItem *child : item->childItems())
        visibleItems(child, found);
}

/** The place list and a page at a phone's common sizes, upright and on its side: no text cut off, every control in reach. */
TEST_F(Touch, FitsPhoneScreensUprightAndOnItsSide)
{
    showPlaceList();
    const PhoneScreen screens[] = {{360, 720}, {412, 915}, {720, 360}};
    // The list itself, then pages with a composer or a search above their rows.
    for (const char *place : {"", "Files", "Maps"}) {
        const bool onPage = *place != '\0';
        if (onPage) {
            ui.window->resize(412, 915);
            if (QQuickItem *back = ui.named(QStringLiteral("Back")))
                ASSERT_TRUE(QmlWindow::press(back));
            ASSERT_TRUE(QmlWindow::press(waitFor(QString::fromLatin1(place))));
            ASSERT_NE(waitFor(QStringLiteral("Back")), nullptr);
        }
        for (const PhoneScreen &size : screens) {
            const std::string name = (onPage ? QString::fromLatin1(place).toLower().toStdString() + " page " : std::string("place list "))
                + std::to_string(size.width) + 'x' + std::to_string(size.height);
            SCOPED_TRACE(name);
            ui.window->resize(size.width, size.height);
            ASSERT_TRUE(eventually([&] {
                auto *stack = ui.find<QQuickItem>("homeStack");
                return ui.window->contentItem()->width() == size.width && stack && !stack->property("busy").toBool();
            }));
            QCoreApplication::processEvents();
            const QRectF window(0, 0, size.width, size.height);
            QList<QQuickItem *> items;
            visibleItems(ui.window->contentItem(), items);
            for (QQuickItem *item : items) {
                const QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item);
                const std::string called = std::string(item->metaObject()->className()) + " \""
                    + (readOut ? readOut->text(QAccessible::Name).toStdString() : std::string()) + '"';
                if (item->inherits("QQuickAbstractButton") || item->inherits("QQuickTextField"))
                    EXPECT_TRUE(reachable(item, window)) << called;
                if (item->inherits("QQuickText") && !item->property("text").toString().isEmpty()) {
                    // Cut off: shortened by an ellipsis, or wider than its box with nothing to wrap or shorten it.
                    const bool cut = item->property("truncated").toBool()
                        || (item->property("wrapMode").toInt() == 0 && item->property("elide").toInt() == Qt::ElideNone
                            && item->implicitWidth() > item->width() + 0.5);
                    EXPECT_FALSE(cut) << called << " \"" << item->property("text").toString().toStdString() << "\" " << item->width() << " of " << item->implicitWidth();
                    // Inside the window's width, or in a strip that scrolls it there.
                    EXPECT_TRUE(reachable(item, QRectF(0, -1e6, size.width, 2e6))) << called << " \"" << item->property("text").toString().toStdString() << '"';
                }
            }
            if (onPage) {
                // Rows still show beneath the page's bar and its composer: two at least.
                auto *shown = ui.find<QQuickItem>("homeStack")->property("currentItem").value<QQuickItem *>();
                ASSERT_NE(shown, nullptr);
                auto *rows = shown->findChild<QQuickItem *>(QStringLiteral("pageList"));
                ASSERT_NE(rows, nullptr);
                EXPECT_GE(rows->height(), 2 * Theme::touchTarget);
            }
            ui.screenshot(QString::fromStdString(name).replace(u' ', u'-'));
        }
    }
}

} // namespace
