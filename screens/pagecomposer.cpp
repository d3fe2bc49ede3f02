// SPDX-License-Identifier: MIT
#include "pagecomposer.h"

#include "outbox/keeponphone.h"
#include "outbox/personkeys.h"
#include "screens/opencopy.h"
#include "screens/placepage.h"
#include "screens/roompagemodel.h"
#include "screens/sendandrefresh.h"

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
    // Only this composer's connections to the old page are cut, so the old page's placeChanged no
    // longer reaches pageChanged.
    if (m_page)
        disconnect(m_page, nullptr, this, nullptr);
    m_page = page;
    if (m_page)
        connect(m_page, &RoomPageModel::placeChanged, this, &PageComposer::pageChanged);
    // pageChanged is also the notify signal of shown, showsTo, showsFileName and textLabel, so QML
    // reads them again from the new page.
    Q_EMIT pageChanged();
}

void PageComposer::setCopy(OpenCopy *copy)
{
    if (m_copy == copy)
        return;
    if (m_copy)
        disconnect(m_copy, nullptr, this, nullptr);
    m_copy = copy;
    if (m_copy)
        connect(m_copy, &OpenCopy::changed, this, &PageComposer::updateKeyChanged);
    Q_EMIT copyChanged();
    // Checked at once because the new copy may already hold a flagged item, and no changed signal
    // would report it.
    updateKeyChanged();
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

const ComposerFields &PageComposer::fields() const
{
    // A static empty set keeps the returned reference valid without a page; its empty textLabel
    // makes shown() false.
    static const ComposerFields none;
    return m_page ? m_page->placeRow().composer : none;
}

bool PageComposer::shown() const
{
    return !fields().textLabel.isEmpty();
}

bool PageComposer::showsTo() const
{
    return fields().to;
}

bool PageComposer::showsFileName() const
{
    return fields().fileName;
}

QString PageComposer::textLabel() const
{
    return fields().textLabel;
}

void PageComposer::updateKeyChanged()
{
    // True only for an open copy with at least one outbox item whose keyChanged is set; a closed
    // or absent copy clears the flag.
    const bool flagged = m_copy && m_copy->isOpen()
                         && std::any_of(m_copy->pocket().outbox.cbegin(), m_copy->pocket().outbox.cend(),
                                        [](const OutItem &item) { return item.keyChanged; });
    if (flagged == m_keyChanged)
        return;
    m_keyChanged = flagged;
    Q_EMIT keyChangedChanged();
}

void PageComposer::keep()
{
    // shown() is false without a page, so past this guard m_page is set for the calls below.
    if (!m_copy || !shown() || !m_copy->isOpen())
        return;
    std::optional<Pocket> kept = keepOnPhone(m_copy->pocket(), m_page->place(), m_to, m_text, m_fileName);
    // A refused input leaves the text, the copy and the banner as they were.
    if (!kept)
        return;
    setText(QString());
    // The kept banner shows only when no send started; online, runSend sets the banner from the
    // send's outcome instead.
    if (!saveAndSend(std::move(*kept)))
        m_page->setBanner(composerText::kept);
}

void PageComposer::acceptKey()
{
    if (!m_copy || !m_copy->isOpen())
        return;
    // Offline the acceptance is only saved, without a notice; the next send uses it.
    saveAndSend(acceptNewKey(m_copy->pocket()));
}

bool PageComposer::saveAndSend(Pocket pocket)
{
    const bool online = m_copy->online();
    // Saved first in either case; offline the save is all that happens.
    m_copy->save(pocket);
    if (!online)
        return false;
    runSend(std::move(pocket));
    return true;
}

QCoro::Task<> PageComposer::runSend(Pocket saved)
{
    // Guards the members touched after the await, since the composer may be destroyed while the
    // send runs.
    QPointer<PageComposer> self(this);
    ++m_sendsInFlight;
    const std::optional<Pocket> result = co_await sendAndRefresh(m_copy, std::move(saved));
    // A page closed meanwhile keeps no state to change; the copy was saved all the same.
    if (!self)
        co_return;
    --m_sendsInFlight;
    if (result && m_page)
        m_page->setBanner(sendOutcome(result->outbox));
}
