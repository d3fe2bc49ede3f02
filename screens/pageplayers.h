// SPDX-License-Identifier: MIT
#pragma once

#include <QMediaPlayer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

/** The address a player may open: an absolute http(s) URL with a host; empty when the text is none. */
QUrl playableUrl(const QString &address);

/**
 * A place page's two players: the film chosen on the Movies page and the
 * radio. Each is made from its stream's address, told to play at once, and
 * ends with the page (its players are this object's children).
 */
class PagePlayers : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    /** The film's player (a MediaPlayer) while one is made; null otherwise. */
    Q_PROPERTY(QObject *filmPlayer READ filmObject NOTIFY filmChanged)
    Q_PROPERTY(QString movie READ movie NOTIFY filmChanged)
    Q_PROPERTY(bool radioOn READ radioOn NOTIFY radioChanged)
    /** "Stop" while the radio plays, "Play" otherwise. */
    Q_PROPERTY(QString radioTitle READ radioTitle NOTIFY radioChanged)
public:
    explicit PagePlayers(QObject *parent = nullptr);
    ~PagePlayers() override;

    QMediaPlayer *filmPlayer() const { return m_film; }
    QMediaPlayer *radioPlayer() const { return m_radio; }
    QString movie() const { return m_movie; }
    bool radioOn() const { return m_radioOn; }
    QString radioTitle() const;

    /**
     * The film chosen to play. A new choice makes a new player for its stream
     * when the computer is on and the address is valid, and none otherwise;
     * choosing the film already chosen changes nothing, so it does not restart.
     */
    void setMovie(const QString &movie, bool online, const QString &door);

    /**
     * The radio's button: while on, the player pauses and stays; otherwise a
     * new player is made for the station's stream and plays. An address that
     * is not valid leaves the radio off.
     */
    void toggleRadio(const QString &door);

Q_SIGNALS:
    void filmChanged();
    void radioChanged();

private:
    QObject *filmObject() const;
    /** A player for the address, already told to play. */
    QMediaPlayer *playing(const QUrl &url);
    /** Ends a player that is replaced. */
    static void retire(QPointer<QMediaPlayer> &player);

    QString m_movie;
    QPointer<QMediaPlayer> m_film;
    QPointer<QMediaPlayer> m_radio;
    bool m_radioOn = false;
};
