// SPDX-License-Identifier: MIT
#pragma once

// The app's window loaded offscreen for a test: every warning is collected
// (a test fails on any, WebEngine's own start notices aside), items are found by what a screen reader
// reads out, and buttons are pressed through the screen reader's action.

#include "eventually.h"
#include "qmlwarnings.h"

#include <QAccessible>
#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QJSValue>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>

#include <memory>
#include <mutex>

class QmlWindow
{
public:
    QmlWindow()
    {
        // The style can be chosen only once, before the first load.
        static std::once_flag styled;
        std::call_once(styled, [] { QQuickStyle::setStyle(QStringLiteral("Material")); });
    }
    ~QmlWindow() { engine.reset(); }
    QmlWindow(const QmlWindow &) = delete;
    QmlWindow &operator=(const QmlWindow &) = delete;

    /** Loads the app's main window; false when it did not come up. */
    bool load()
    {
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->load(QUrl(QStringLiteral("qrc:/OrbinPhone/Main.qml")));
        if (engine->rootObjects().size() != 1)
            return false;
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        return window != nullptr;
    }

    /**
     * Loads a phone-sized window of the app's look holding one place page in
     * a stack; the window's pushPage(place) pushes another page on it.
     */
    bool loadPage(const QString &place)
    {
        static const QString pageWindow = QStringLiteral(R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import OrbinPhone

ApplicationWindow {
    function pushPage(place) { return stack.push(pageComponent, { place: place }) }
    width: 390
    height: 844
    visible: true
    Material.theme: Material.Dark
    Material.accent: Theme.paletteGold
    color: Theme.paletteNight
    Component {
        id: pageComponent
        RoomPage {}
    }
    StackView {
        id: stack
        objectName: "stack"
        anchors.fill: parent
        initialItem: RoomPage { place: "%1" }
    }
}
)");
        engine = std::make_unique<QQmlApplicationEngine>();
        engine->loadData(pageWindow.arg(place).toUtf8(), QUrl(QStringLiteral("qrc:/OrbinPhone/PageWindow.qml")));
        if (engine->rootObjects().size() != 1)
            return false;
        window = qobject_cast<QQuickWindow *>(engine->rootObjects().first());
        return window != nullptr;
    }

    /** Types into the field read out under this name, key by key as a person would; false when there is none. */
    bool type(const QString &field, const QString &text) const
    {
        QQuickItem *item = named(field);
        if (!item)
            return false;
        item->forceActiveFocus();
        for (const QChar key : text)
            QTest::keyClick(window, key.toLatin1());
        return true;
    }

    /** Empties the field read out under this name, as a person would (select all, delete); false when there is none. */
    bool clear(const QString &field) const
    {
        QQuickItem *item = named(field);
        if (!item)
            return false;
        item->forceActiveFocus();
        QTest::keySequence(window, QKeySequence::SelectAll);
        QTest::keyClick(window, Qt::Key_Backspace);
        return true;
    }

    template<typename T = QObject>
    T *find(const char *objectName) const
    {
        return findIn<T>(window->contentItem(), QString::fromLatin1(objectName));
    }

    /**
     * The object of this name under the item, visible or not: among its
     * children, or along the visual tree, where a list view keeps its rows,
     * header and footer.
     */
    template<typename T = QObject>
    static T *findIn(QQuickItem *root, const QString &name)
    {
        if (T *found = root->findChild<T *>(name))
            return found;
        for (QQuickItem *child : root->childItems()) {
            if (child->objectName() == name) {
                if (auto *item = qobject_cast<T *>(child))
                    return item;
            }
            if (T *found = findIn<T>(child, name))
                return found;
        }
        return nullptr;
    }

    /** The first visible item a screen reader reads out under this name. */
    QQuickItem *named(const QString &name) const { return named(window->contentItem(), name); }

    /** How many visible controls a screen reader reads out under this name and can press. */
    int buttons(const QString &name) const { return buttons(window->contentItem(), name); }

    /** Presses the item the way a screen reader does; false when it offers no press. */
    static bool press(QQuickItem *item)
    {
        QAccessibleInterface *readOut = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        if (!pressable(readOut))
            return false;
        readOut->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        return true;
    }

    /** Clicks the item with the mouse at its centre, as a finger taps it; false when there is none. */
    bool click(QQuickItem *item) const
    {
        if (!item)
            return false;
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        return true;
    }

    /** Runs a script in the web view's page and waits for its answer; invalid when none came. */
    QVariant inPage(QQuickItem *view, const QString &script) const
    {
        QJSValue holder = engine->newObject();
        QJSValue callback = engine->evaluate(QStringLiteral("(function(holder) { return function(result) { holder.value = result; holder.done = true } })"))
                                .call({holder});
        QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, script), Q_ARG(QJSValue, callback));
        if (!eventually([&] { return holder.property(QStringLiteral("done")).toBool(); }))
            return {};
        return holder.property(QStringLiteral("value")).toVariant();
    }

    /** Saves the window as name.png in ORBIN_SCREENSHOT_DIR, when that is set. */
    void screenshot(const QString &name) const
    {
        const QByteArray folder = qgetenv("ORBIN_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(folder) + u'/' + name + QStringLiteral(".png"));
    }

private:
    QmlWarnings m_warnings; // made first, so it outlives the engine

public:
    std::unique_ptr<QQmlApplicationEngine> engine;
    QQuickWindow *window = nullptr;
    QStringList &warnings = m_warnings.list;

private:
    static QQuickItem *named(QQuickItem *item, const QString &name)
    {
        if (!item->isVisible())
            return nullptr;
        if (QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item); readOut && readsOut(readOut, name))
            return item;
        for (QQuickItem *child : item->childItems()) {
            if (QQuickItem *found = named(child, name))
                return found;
        }
        return nullptr;
    }

    static bool pressable(QAccessibleInterface *readOut)
    {
        return readOut && readOut->actionInterface()
            && readOut->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
    }

    static int buttons(QQuickItem *item, const QString &name)
    {
        if (!item->isVisible())
            return 0;
        QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item);
        int found = pressable(readOut) && readsOut(readOut, name) ? 1 : 0;
        for (QQuickItem *child : item->childItems())
            found += buttons(child, name);
        return found;
    }

    /** Its name; for a password field, which Qt leaves unnamed, its description. */
    static bool readsOut(QAccessibleInterface *readOut, const QString &name)
    {
        const QString shown = readOut->text(QAccessible::Name);
        if (shown.isEmpty() && readOut->state().passwordEdit)
            return readOut->text(QAccessible::Description) == name;
        return shown == name;
    }
};
