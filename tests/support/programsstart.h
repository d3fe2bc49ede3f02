// SPDX-License-Identifier: MIT
#pragma once

// Whether this test process can start another program. The arm64 tests run
// under Debian 12's qemu-user, which refuses the clone() that Qt's QProcess
// starts programs with (CLONE_VM | CLONE_VFORK | CLONE_PIDFD, EINVAL), so
// there no test can start the reference computer or a second process. Such a
// test skips and says why; natively a program that fails to start still
// fails the test.

#include <QProcess>
#include <QString>

#include <gtest/gtest.h>

inline bool programsStart()
{
    static const bool canStart = [] {
        QProcess probe;
        probe.start(QStringLiteral("/bin/true"), {});
        return probe.waitForStarted(10000) && probe.waitForFinished(10000);
    }();
    return canStart;
}

/** Skips the test when this process cannot start programs at all (see above). */
#define SKIP_UNLESS_PROGRAMS_START()                                                                           \
    do {                                                                                                       \
        if (!programsStart())                                                                                  \
            GTEST_SKIP() << "this process cannot start programs here (qemu-user refuses QProcess's clone())"; \
    } while (false)
