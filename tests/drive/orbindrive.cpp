// SPDX-License-Identifier: MIT
// A test's hands on the real app: a Qt input plugin (like Qt's own evdev
// keyboard) that the app loads when started with
//   QT_PLUGIN_PATH=<folder holding generic/> QT_QPA_GENERIC_PLUGINS=orbindrive
// and that then does what a person does at the unlock screen: it waits for
// the window's first frame, types the passcode into the field a screen reader
// calls "Passcode", key by key, presses "Unlock" through its screen-reader
// action, and waits for the places kept on the phone to be drawn. It reports
// each step on standard error ("orbindrive: ..."), with what the drawn screen
// reads out, so that a test outside the process can check it. It works the
// same on every platform plugin (offscreen, Wayland) and inside qemu.
//
// The passcode comes from the file ORBIN_DRIVE_PASSCODE_FILE names (the
// test's own private folder), never from the environment or the log.
#include <QAccessible>
#include <QFile>
#include <QGenericPlugin>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <cstdio>

namespace {

void say(const QString &line)
{
    std::fprintf(stderr, "orbindrive: %s\n", line.toUtf8().constData());
    std::fflush(stderr);
}

bool pressable(QAccessibleInterface *readOut)
{
    return readOut && readOut->actionInterface()
        && readOut->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction());
}

/** Its name; for a password field, which Qt leaves unnamed, its description. */
QString readOutName(QAccessibleInterface *readOut)
{
    const QString shown = readOut->text(QAccessible::Name);
    if (shown.isEmpty() && readOut->state().passwordEdit)
        return readOut->text(QAccessible::Description);
    return shown;
}

QQuickItem *named(QQuickItem *item, const QString &name)
{
    if (!item->isVisible())
        return nullptr;
    if (QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item); readOut && readOutName(readOut) == name)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = named(child, name))
            return found;
    }
    return nullptr;
}

void readOutAll(QQuickItem *item, QStringList &names)
{
    if (!item->isVisible() || item->opacity() <= 0)
        return;
    if (QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(item)) {
        const QString name = readOutName(readOut);
        if (!name.isEmpty() && !readOut->state().invisible && !names.contains(name))
            names.append(name);
    }
    for (QQuickItem *child : item->childItems())
        readOutAll(child, names);
}

QQuickItem *visibleNamed(QQuickItem *item, const QString &objectName)
{
    if (!item->isVisible())
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem *child : item->childItems()) {
        if (QQuickItem *found = visibleNamed(child, objectName))
            return found;
    }
    return nullptr;
}

class Drive : public QObject
{
public:
    explicit Drive(QString passcode)
        : m_passcode(std::move(passcode))
    {
        connect(&m_turn, &QTimer::timeout, this, &Drive::turn);
        m_turn.start(100);
    }

    ~Drive() override { m_passcode.fill(u'\0'); }

private:
    enum class Stage { FirstFrame, Unlock, Opening, Drawing, Done };

    void turn()
    {
        if (!m_window) {
            for (QWindow *window : QGuiApplication::topLevelWindows()) {
                if (auto *quick = qobject_cast<QQuickWindow *>(window)) {
                    m_window = quick;
                    // Counted on the render thread, read here.
                    connect(quick, &QQuickWindow::frameSwapped, this, [this] { ++m_frames; }, Qt::DirectConnection);
                    quick->update();
                }
            }
            return;
        }
        QQuickItem *root = m_window->contentItem();
        switch (m_stage) {
        case Stage::FirstFrame:
            if (m_frames > 0) {
                say(QStringLiteral("first frame, %1x%2").arg(m_window->width()).arg(m_window->height()));
                m_stage = Stage::Unlock;
            }
            break;
        case Stage::Unlock: {
            QQuickItem *field = named(root, QStringLiteral("Passcode"));
            QQuickItem *button = named(root, QStringLiteral("Unlock"));
            if (!field || !button || !pressable(QAccessible::queryAccessibleInterface(button)))
                break;
            say(QStringLiteral("unlock screen"));
            field->forceActiveFocus();
            for (const QChar key : std::as_const(m_passcode)) {
                QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(key));
                QCoreApplication::sendEvent(m_window, &press);
                QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(key));
                QCoreApplication::sendEvent(m_window, &release);
            }
            const int typed = field->property("text").toString().size();
            m_passcode.fill(u'\0');
            say(QStringLiteral("typed %1 characters").arg(typed));
            QAccessible::queryAccessibleInterface(button)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
            say(QStringLiteral("pressed Unlock"));
            m_stage = Stage::Opening;
            break;
        }
        case Stage::Opening:
            if (visibleNamed(root, QStringLiteral("orbinList"))) {
                say(QStringLiteral("place list shown"));
                m_framesBefore = m_frames;
                m_stage = Stage::Drawing;
                m_window->update();
            } else if (QQuickItem *note = named(root, QStringLiteral("That passcode does not open this phone."))) {
                Q_UNUSED(note);
                say(QStringLiteral("failed: the passcode did not open the copy"));
                m_stage = Stage::Done;
            }
            break;
        case Stage::Drawing:
            if (m_frames > m_framesBefore) {
                QStringList names;
                readOutAll(root, names);
                say(QStringLiteral("place list drawn: ") + names.join(QStringLiteral(" | ")));
                m_stage = Stage::Done;
                m_turn.stop();
            }
            break;
        case Stage::Done:
            break;
        }
    }

    QString m_passcode;
    QTimer m_turn;
    QQuickWindow *m_window = nullptr;
    std::atomic<int> m_frames = 0;
    int m_framesBefore = 0;
    Stage m_stage = Stage::FirstFrame;
};

} // namespace

class OrbinDrivePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "orbindrive.json")

public:
    QObject *create(const QString &key, const QString &) override
    {
        if (key != QLatin1String("orbindrive"))
            return nullptr;
        QFile file(qEnvironmentVariable("ORBIN_DRIVE_PASSCODE_FILE"));
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("failed: no passcode file"));
            return nullptr;
        }
        QByteArray bytes = file.readAll();
        QString passcode = QString::fromUtf8(bytes).trimmed();
        bytes.fill('\0');
        say(QStringLiteral("loaded"));
        return new Drive(std::move(passcode));
    }
};

#include "orbindrive.moc"
