// SPDX-License-Identifier: MIT
#include "coordinator.h"

#include "platformurl.h"

// The load key starts empty, so the first loadStep always loads a valid address.
Coordinator::Coordinator(QString door, QString path, int attempt)
    : m_door(std::move(door))
    , m_path(std::move(path))
    , m_attempt(attempt)
{
}

// m_loaded is left as it is, so an update that repeats the same door, path and attempt loads
// nothing new.
void Coordinator::update(QString door, QString path, int attempt)
{
    m_door = std::move(door);
    m_path = std::move(path);
    m_attempt = attempt;
}

std::optional<QUrl> Coordinator::loadStep()
{
    const QString address = platformURL(m_door, m_path);
    const QString key = QString::number(m_attempt) + u'|' + address;
    if (key == m_loaded)
        return std::nullopt;
    // A relative address (an empty door) names no page the view could open.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    m_loaded = key;
    return url;
}

void Coordinator::tryAgain()
{
    // Bumping the attempt changes the load key, so the next loadStep loads the same address again.
    m_failed = false;
    ++m_attempt;
}
