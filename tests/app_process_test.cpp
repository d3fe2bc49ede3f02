// SPDX-License-Identifier: MIT
// The app itself as processes: one app per store, a lock a crash left
// behind, and a stop from outside. Each app runs offscreen with a private
// HOME on a sealed sample copy, so it opens on the unlock screen, which makes
// no request; and it runs inside a network namespace of its own that holds
// nothing but loopback (unshare -n), so it could not reach a real network if
// it tried. The namespace needs root: without it the tests skip.

#include "eventually.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

const QString passcode = u"a sample passcode"_qs;
const QString alreadyOpen = u"OrbinHaveN is already open."_qs;
constexpr int startMs = 60000;

class AppProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "a network namespace for the app needs root";
        QProcess probe;
        probe.start(u"unshare"_qs, {u"-n"_qs, u"true"_qs});
        if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
            GTEST_SKIP() << "network namespaces cannot be made on this machine";
        ASSERT_TRUE(home.isValid());

        QProcess seal;
        seal.start(QStringLiteral(ORBIN_SEAL_SAMPLE_BIN), {u"--folder"_qs, storeFolder()});
        seal.write((passcode + u'\n').toUtf8());
        seal.closeWriteChannel();
        ASSERT_TRUE(seal.waitForFinished(60000));
        ASSERT_EQ(seal.exitCode(), 0) << seal.readAllStandardError().toStdString();
    }

    void TearDown() override
    {
        for (auto &app : apps) {
            if (app->state() != QProcess::NotRunning) {
                app->kill();
                app->waitForFinished(10000);
            }
        }
    }

    QString dataHome() const { return home.path() + u"/.local/share"_qs; }
    QString storeFolder() const { return dataHome() + u"/Orbin/OrbinPhone/secure"_qs; }
    /** The holder listens here once it has the lock. */
    QString forwardSocket() const { return storeFolder() + u"/.forward"_qs; }

    QProcess &start(const QProcessEnvironment &extra = {})
    {
        auto app = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        env.insert(u"HOME"_qs, home.path());
        env.insert(u"XDG_DATA_HOME"_qs, dataHome());
        env.insert(u"XDG_CONFIG_HOME"_qs, home.path() + u"/.config"_qs);
        env.insert(u"XDG_CACHE_HOME"_qs, home.path() + u"/.cache"_qs);
        env.insert(u"QT_QPA_PLATFORM"_qs, u"offscreen"_qs);
        app->setProcessEnvironment(env);
        // unshare runs the app in its own place: the app's id is the process's.
        app->start(u"unshare"_qs, {u"-n"_qs, QStringLiteral(ORBIN_APP_BIN)});
        EXPECT_TRUE(app->waitForStarted(10000));
        apps.push_back(std::move(app));
        return *apps.back();
    }

    /**
     * Someone answers on the holder's socket. (Not the socket file's inode:
     * the file system may give the new file the inode the crashed one's had.)
     */
    bool listening() const
    {
        QLocalSocket probe;
        probe.connectToServer(forwardSocket());
        const bool answered = probe.waitForConnected(500);
        probe.abort();
        return answered;
    }

    static bool ends(QProcess &app, int limitMs = startMs) { return eventually([&] { return app.state() == QProcess::NotRunning; }, limitMs); }

    QTemporaryDir home;
    std::vector<std::unique_ptr<QProcess>> apps;
};

TEST_F(AppProcess, ASecondStartBringsTheFirstForwardSaysSoAndEnds)
{
    QProcess &first = start();
    ASSERT_TRUE(eventually([&] { return QFile::exists(forwardSocket()); }, startMs)) << "the first app never took the store";

    QProcess &second = start();
    ASSERT_TRUE(ends(second));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << "the first app took the call";
    EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains(alreadyOpen));
    EXPECT_EQ(first.state(), QProcess::Running);

    // A logout's TERM ends the first as closing its window would: cleanly.
    ::kill(pid_t(first.processId()), SIGTERM);
    ASSERT_TRUE(ends(first));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0);
    EXPECT_FALSE(QString::fromUtf8(first.readAllStandardError()).contains(alreadyOpen));
}

TEST_F(AppProcess, ALockACrashLeftNeverBlocksTheNextStart)
{
    QProcess &crashed = start();
    ASSERT_TRUE(eventually([&] { return QFile::exists(forwardSocket()); }, startMs));
    crashed.kill(); // SIGKILL: nothing of the app's own runs on the way out
    ASSERT_TRUE(ends(crashed));
    ASSERT_TRUE(QFile::exists(forwardSocket())) << "the crash left its socket behind";

    EXPECT_FALSE(listening()) << "nobody answers on a crashed app's socket";
    QProcess &next = start();
    // The next start takes the store and listens afresh in the crashed one's place.
    ASSERT_TRUE(eventually([&] { return listening(); }, startMs));
    QProcess &third = start();
    ASSERT_TRUE(ends(third));
    EXPECT_TRUE(QString::fromUtf8(third.readAllStandardError()).contains(alreadyOpen));
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_EQ(next.state(), QProcess::Running);
    ::kill(pid_t(next.processId()), SIGTERM);
    ASSERT_TRUE(ends(next));
    EXPECT_EQ(next.exitCode(), 0);
}

TEST_F(AppProcess, AStartDrawsItsFirstScreenAndSaysNothing)
{
    // The scene graph reports each frame it draws, and the first one means the
    // window and its screen are up; nothing else may reach the output.
    const QString frameReport = u"qt.scenegraph.time.renderloop: Frame rendered"_qs;
    QProcessEnvironment reportFrames;
    reportFrames.insert(u"QT_LOGGING_RULES"_qs, u"qt.scenegraph.time.renderloop.debug=true"_qs);
    reportFrames.insert(u"QT_MESSAGE_PATTERN"_qs, u"%{category}: %{message}"_qs);
    // A session's own runtime folder, as a desktop gives every app.
    const QString runtime = home.path() + u"/runtime"_qs;
    ASSERT_TRUE(QDir().mkpath(runtime));
    ASSERT_TRUE(QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    reportFrames.insert(u"XDG_RUNTIME_DIR"_qs, runtime);
    QProcess &app = start(reportFrames);
    QString errors;
    QString output;
    const auto read = [&] {
        errors += QString::fromUtf8(app.readAllStandardError());
        output += QString::fromUtf8(app.readAllStandardOutput());
    };
    ASSERT_TRUE(eventually([&] {
        read();
        return errors.contains(frameReport) || app.state() == QProcess::NotRunning;
    }, startMs)) << "no frame drawn: " << errors.toStdString();
    ASSERT_EQ(app.state(), QProcess::Running) << errors.toStdString();

    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(ends(app));
    read();
    EXPECT_EQ(app.exitCode(), 0);
    QStringList said;
    for (const QString &line : errors.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.startsWith(u"qt.scenegraph.time.renderloop: "_qs))
            said.append(line);
    }
    EXPECT_TRUE(said.isEmpty()) << "the app's start printed this:\n" << said.join(u'\n').toStdString();
    EXPECT_EQ(output, QString());
}

} // namespace
