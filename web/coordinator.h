// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/**
 * The platform view's memory between updates: what the screen asked for
 * (door, path, attempt), whether the page failed, and the key of the last
 * load it started, so that re-showing the screen does not load again.
 */
class Coordinator
{
public:
    Coordinator(QString door, QString path, int attempt);

    void update(QString door, QString path, int attempt);

    /**
     * The load step: the address to load now, or none when this attempt at
     * this address is already loaded or loading, or the address is not one
     * the view can open. Marks the load as started.
     */
    std::optional<QUrl> loadStep();

    QString door() const { return m_door; }
    QString path() const { return m_path; }
    int attempt() const { return m_attempt; }
    QString loaded() const { return m_loaded; }

    bool failed() const { return m_failed; }
    void setFailed(bool failed) { m_failed = failed; }

    /** "Try again": the panel goes and the next load step loads the page anew. */
    void tryAgain();

private:
    QString m_door;
    QString m_path;
    int m_attempt = 0;
    bool m_failed = false;
    QString m_loaded;
};
