// SPDX-License-Identifier: MIT
#include "pagecomposer.h"

#include "home/phonehome.h"
#include "outbox/keeponphone.h"
#include "outbox/personkeys.h"
#include "screens/roompagemodel.h"
#include "screens/sendandrefresh.h"
#include "screens/tabscreen.h"

#include <algorithm>

PageComposer::PageComposer(QObject *parent)
    : QObject(parent)
    , m_fileName(defaultFileName)
{
}

void PageComposer::setPage(RoomPageModel *page)
{
    if (m_page == page)
        return;
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (m_page) {
        connect(m_page, &RoomPageModel::placeChanged, this, &PageComposer::pageChanged);
        connect(m_page, &RoomPageModel::tabsChanged, this, &PageComposer::followTabs);
    }
    followTabs();
    Q_EMIT pageChanged();
}

void PageComposer::setTo(const QString &to)
{
    if (m_to == to)
        return;
    m_to = to;
    Q_EMIT toChanged();
}

void PageComposer::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    Q_EMIT textChanged();
}

void PageComposer::setFileName(const QString &fileName)
{
    if (m_fileName == fileName)
        return;
    m_fileName = fileName;
    Q_EMIT fileNameChanged();
}

bool PageComposer::shown() const
{
    if (!m_page)
        return false;
    const QString place = m_page->place();
    return place == placeName::messages || place == placeName::notes || place == placeName::files;
}

bool PageComposer::showsTo() const
{
    return shown() && m_page->place() != placeName::notes;
}

bool PageComposer::showsFileName() const
{
    return shown() && m_page->place() == placeName::files;
}

QString PageComposer::textLabel() const
{
    if (!shown())
        return QString();
    const QString place = m_page->place();
    if (place == placeName::notes)
        return QStringLiteral("Note");
    if (place == placeName::messages)
        return QStringLiteral("Message");
    return QStringLiteral("Text");
}

TabScreen *PageComposer::tabs() const
{
    return m_page ? m_page->tabs() : nullptr;
}

void PageComposer::followTabs()
{
    disconnect(m_tabsConnection);
    if (TabScreen *screen = tabs())
        m_tabsConnection = connect(screen, &TabScreen::changed, this, &PageComposer::updateKeyChanged);
    updateKeyChanged();
}

void PageComposer::updateKeyChanged()
{
    const TabScreen *screen = tabs();
    const std::optional<Pocket> *open = screen ? &screen->services().home.pocket() : nullptr;
    const bool flagged = open && *open
                         && std::any_of((*open)->outbox.cbegin(), (*open)->outbox.cend(), [](const OutItem &item) { return item.keyChanged; });
    if (flagged == m_keyChanged)
        return;
    m_keyChanged = flagged;
    Q_EMIT keyChangedChanged();
}

void PageComposer::keep()
{
    TabScreen *screen = tabs();
    if (!screen || !shown() || !screen->services().home.pocket())
        return;
    std::optional<Pocket> kept = keepOnPhone(*screen->services().home.pocket(), m_page->place(), m_to, m_text, m_fileName);
    if (!kept)
        return;
    setText(QString());
    if (!saveAndSend(std::move(*kept)))
        m_page->setBanner(composerText::kept);
}

void PageComposer::acceptKey()
{
    TabScreen *screen = tabs();
    if (!screen || !screen->services().home.pocket())
        return;
    // Offline the acceptance is only saved, without a notice; the next send uses it.
    saveAndSend(acceptNewKey(*screen->services().home.pocket()));
}

bool PageComposer::saveAndSend(Pocket pocket)
{
    TabScreen *screen = tabs();
    const bool online = screen->online();
    screen->save(pocket);
    if (!online)
        return false;
    runSend(std::move(pocket));
    return true;
}

QCoro::Task<> PageComposer::runSend(Pocket saved)
{
    QPointer<PageComposer> self(this);
    ++m_sendsInFlight;
    const std::optional<Pocket> result = co_await sendAndRefresh(tabs(), std::move(saved));
    // A page closed meanwhile keeps no state to change; the copy was saved all the same.
    if (!self)
        co_return;
    --m_sendsInFlight;
    if (result && m_page)
        m_page->setBanner(sendOutcome(result->outbox));
}
