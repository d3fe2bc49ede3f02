// SPDX-License-Identifier: MIT
#include "pageplayers.h"

#include "sync/placefetches.h"

#include <QAudioOutput>
#include <QMediaPlayer>

QUrl playableUrl(const QString &address)
{
    // A relative or hostless address would play from nowhere, so it counts as not valid.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return {};
    return url;
}

PagePlayers::PagePlayers(QObject *parent)
    : QObject(parent)
{
}

PagePlayers::~PagePlayers()
{
    // Stopped before they go, so nothing keeps playing past the page.
    if (m_film)
        m_film->stop();
    if (m_radio)
        m_radio->stop();
}

QString PagePlayers::radioTitle() const
{
    return m_radioOn ? QStringLiteral("Stop") : QStringLiteral("Play");
}

QObject *PagePlayers::filmObject() const
{
    return m_film.data();
}

QMediaPlayer *PagePlayers::playing(const QUrl &url)
{
    auto *player = new QMediaPlayer(this);
    player->setAudioOutput(new QAudioOutput(player));
    player->setSource(url);
    player->play();
    return player;
}

void PagePlayers::retire(QPointer<QMediaPlayer> &player)
{
    if (!player)
        return;
    // Nothing of the player's own is on the stack here (only the user's tap), so it can go at once.
    player->stop();
    delete player.data();
}

void PagePlayers::setMovie(const QString &movie, bool online, const QString &door)
{
    if (movie == m_movie)
        return;
    m_movie = movie;
    retire(m_film);
    if (online && !movie.isEmpty()) {
        if (const QUrl url = playableUrl(movieStreamURL(door, movie)); !url.isEmpty())
            m_film = playing(url);
    }
    Q_EMIT filmChanged();
}

void PagePlayers::toggleRadio(const QString &door)
{
    if (m_radioOn) {
        // Paused, not ended: the player stays until Play makes a new one.
        if (m_radio)
            m_radio->pause();
        m_radioOn = false;
        Q_EMIT radioChanged();
        return;
    }
    const QUrl url = playableUrl(radioStreamURL(door));
    if (url.isEmpty())
        return;
    retire(m_radio);
    m_radio = playing(url);
    m_radioOn = true;
    Q_EMIT radioChanged();
}
