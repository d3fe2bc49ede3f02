// SPDX-License-Identifier: MIT
#include "roompagemodel.h"

#include "screens/pageactions.h"
#include "screens/pagerows.h"

// No page is named with an empty string, so the model starts on the Files page, and the first
// redraw fills every shown field before QML reads any.
RoomPageModel::RoomPageModel(QObject *parent)
    : QObject(parent)
    , m_page(&placePage(QString()))
    , m_players(this)
    , m_rowModel(this)
{
    redraw();
}

// The old copy's connection is dropped first, so only the current copy's changes redraw; with no
// copy there is no connection, and the redraw shows an empty page.
void RoomPageModel::setCopy(OpenCopy *copy)
{
    if (m_copy == copy)
        return;
    disconnect(m_copyConnection);
    m_copy = copy;
    if (m_copy)
        m_copyConnection = connect(m_copy, &OpenCopy::changed, this, &RoomPageModel::redraw);
    Q_EMIT copyChanged();
    redraw();
}

// The tabs play no part in what is drawn, so no redraw follows.
void RoomPageModel::setTabs(TabScreen *tabs)
{
    if (m_tabs == tabs)
        return;
    m_tabs = tabs;
    Q_EMIT tabsChanged();
}

// Pages are compared by table entry, so two names that both fall back to Files count as no change
// and emit nothing.
void RoomPageModel::setPlace(const QString &place)
{
    const PlacePage *page = &placePage(place);
    if (page == m_page)
        return;
    m_page = page;
    Q_EMIT placeChanged();
    redraw();
}

// The query narrows the Directory's list, so each keystroke redraws.
void RoomPageModel::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    redraw();
}

void RoomPageModel::setBanner(const QString &banner)
{
    if (m_banner == banner)
        return;
    m_banner = banner;
    Q_EMIT bannerChanged();
}

// No equality check here: every call redraws, and redraw itself emits only when something shown
// changed.
void RoomPageModel::setResults(std::optional<QList<DirRow>> results)
{
    m_results = std::move(results);
    redraw();
}

// storyChanged is emitted on every call, even when the story is the same.
void RoomPageModel::setStory(std::optional<Story> story)
{
    m_story = std::move(story);
    Q_EMIT storyChanged();
}

const Pocket &RoomPageModel::openCopy() const
{
    return OpenCopy::of(m_copy);
}

// With no story, a default Story's lines are shown.
QVariantMap RoomPageModel::storyView() const
{
    return storyLines(m_story.value_or(Story()));
}

QVariantList RoomPageModel::mapKinds() const
{
    return mapKindButtons();
}

void RoomPageModel::tapRow(int index)
{
    tapPageRow(*this, index);
}

void RoomPageModel::search()
{
    directorySearch(*this);
}

void RoomPageModel::ask()
{
    askFromDirectory(*this);
}

void RoomPageModel::searchPlaces()
{
    placeSearch(*this);
}

void RoomPageModel::nearby(const QString &kind)
{
    nearbySearch(*this, kind);
}

void RoomPageModel::toggleRadio()
{
    ::toggleRadio(*this);
}

void RoomPageModel::redraw()
{
    const Pocket &pocket = openCopy();
    // Without a copy the page always reads as offline.
    const bool online = m_copy && m_copy->online();

    ShownRows shown = shownRows(*m_page, pocket, {.query = m_query, .results = m_results});
    // This depends on the whole list being empty, not on the cut part: a list cut to 40 rows keeps
    // the text away as long as it has any row at all.
    const QString emptyText = shown.wholeListEmpty ? m_page->emptyText : QString();
    // A page without a section gets an empty value, so switching pages clears what the last page
    // showed and the comparison below stays exact.
    const QStringList waiting = m_page->waitingFiles ? waitingFileLines(pocket.outbox) : QStringList();
    const QVariantList askTurns = m_page->askTurns ? askLines(pocket.ask) : QVariantList();
    const QString radio = m_page->radioSection ? ::radioLine(pocket.radio) : QString();
    const QString offline = m_page->radioSection ? ::radioOfflineLine(online) : QString();

    // Every change of the copy comes through here; rows that stay the same keep their delegates.
    const bool rowsChanged = m_rowModel.show(std::move(shown));
    // show runs before this test so the rows are always updated; contentChanged fires only when
    // the rows or a side line differ.
    if (!rowsChanged && online == m_online && emptyText == m_emptyText && waiting == m_waitingFiles && askTurns == m_askTurns
        && radio == m_radioLine && offline == m_radioOfflineLine)
        return;
    m_online = online;
    m_emptyText = emptyText;
    m_waitingFiles = waiting;
    m_askTurns = askTurns;
    m_radioLine = radio;
    m_radioOfflineLine = offline;
    Q_EMIT contentChanged();
}
