// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "screens/opencopy.h"
#include "screens/pageplayers.h"
#include "screens/pagerowmodel.h"
#include "screens/placepage.h"
#include "screens/tabscreen.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

/**
 * One place page's state and what it draws from the open copy. The page
 * follows the copy and the online flag as they change; its own state (the
 * query, the search results, the story, the banner) starts empty each time a
 * page is made and ends with it.
 */
class RoomPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(OpenCopy *copy READ copy WRITE setCopy NOTIFY copyChanged REQUIRED)
    Q_PROPERTY(TabScreen *tabs READ tabs WRITE setTabs NOTIFY tabsChanged REQUIRED)
    Q_PROPERTY(QString place READ place WRITE setPlace NOTIFY placeChanged)
    Q_PROPERTY(QString title READ place NOTIFY placeChanged)
    Q_PROPERTY(bool largeTitle READ largeTitle NOTIFY placeChanged)
    Q_PROPERTY(RowLook::Look rowLook READ rowLook NOTIFY placeChanged)
    Q_PROPERTY(bool rowsTappable READ rowsTappable NOTIFY placeChanged)
    Q_PROPERTY(bool showsRows READ showsRows NOTIFY placeChanged)
    Q_PROPERTY(bool showsSearch READ showsSearch NOTIFY placeChanged)
    Q_PROPERTY(bool showsAskTurns READ showsAskTurns NOTIFY placeChanged)
    Q_PROPERTY(bool showsPlaces READ showsPlaces NOTIFY placeChanged)
    Q_PROPERTY(bool showsFilmPlayer READ showsFilmPlayer NOTIFY placeChanged)
    Q_PROPERTY(bool showsRadio READ showsRadio NOTIFY placeChanged)
    Q_PROPERTY(bool showsWaitingFiles READ showsWaitingFiles NOTIFY placeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString banner READ banner NOTIFY bannerChanged)
    Q_PROPERTY(bool storyShown READ storyShown NOTIFY storyChanged)
    Q_PROPERTY(bool online READ online NOTIFY contentChanged)
    // The list's rows, made as the view scrolls to them.
    Q_PROPERTY(PageRowModel *rowModel READ rowModel CONSTANT)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY contentChanged)
    Q_PROPERTY(QStringList waitingFiles READ waitingFiles NOTIFY contentChanged)
    Q_PROPERTY(QVariantList askTurns READ askTurns NOTIFY contentChanged)
    Q_PROPERTY(QString radioLine READ radioLine NOTIFY contentChanged)
    Q_PROPERTY(QString radioOfflineLine READ radioOfflineLine NOTIFY contentChanged)
    /** "Play" and "Stop" show on the Radio page only while the computer is on. */
    Q_PROPERTY(bool radioButtonShown READ radioButtonShown NOTIFY contentChanged)
    // The page's actions: the players end with the page.
    Q_PROPERTY(PagePlayers *players READ players CONSTANT)
    Q_PROPERTY(QVariantMap storyView READ storyView NOTIFY storyChanged)
    Q_PROPERTY(QVariantList mapKinds READ mapKinds CONSTANT)
public:
    explicit RoomPageModel(QObject *parent = nullptr);

    /** The open copy the page draws, saves and reaches the computer through. */
    OpenCopy *copy() const { return m_copy; }
    void setCopy(OpenCopy *copy);
    /** The tabs a row opens on, showing the computer's platform. */
    TabScreen *tabs() const { return m_tabs; }
    void setTabs(TabScreen *tabs);
    /** The page's place; a name no page has reads back as "Files", the page it shows. */
    QString place() const { return m_page->place; }
    void setPlace(const QString &place);
    bool largeTitle() const { return m_page->largeTitle; }
    RowLook::Look rowLook() const { return m_page->look; }
    bool rowsTappable() const { return m_page->tap != RowTap::None; }
    bool showsRows() const { return m_page->list != nullptr; }
    /** The page's row of the place table. */
    const PlacePage &placeRow() const { return *m_page; }
    bool showsSearch() const { return m_page->searchSection; }
    bool showsAskTurns() const { return m_page->askTurns; }
    bool showsPlaces() const { return m_page->placesSection; }
    bool showsFilmPlayer() const { return m_page->filmPlayer; }
    bool showsRadio() const { return m_page->radioSection; }
    bool showsWaitingFiles() const { return m_page->waitingFiles; }

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    QString banner() const { return m_banner; }
    void setBanner(const QString &banner);
    /** The last directory search's answer; while set, the Directory page shows it instead of the filtered copy. */
    const std::optional<QList<DirRow>> &results() const { return m_results; }
    void setResults(std::optional<QList<DirRow>> results);
    /** The story being read; while set, it takes the place of the News list. */
    const std::optional<Story> &story() const { return m_story; }
    void setStory(std::optional<Story> story);
    bool storyShown() const { return m_story.has_value(); }

    bool online() const { return m_online; }
    /** The rows the list shows, each drawn when read. */
    const ShownRows &rows() const { return m_rowModel.rows(); }
    PageRowModel *rowModel() { return &m_rowModel; }
    QString emptyText() const { return m_emptyText; }
    QStringList waitingFiles() const { return m_waitingFiles; }
    QVariantList askTurns() const { return m_askTurns; }
    QString radioLine() const { return m_radioLine; }
    QString radioOfflineLine() const { return m_radioOfflineLine; }
    bool radioButtonShown() const { return m_page->radioSection && m_online; }

    PagePlayers *players() { return &m_players; }
    /** The open copy as it is now; an empty one before a copy is open. */
    const Pocket &openCopy() const;
    /** The story's title, deck, source and body (the deck when the body is empty); empty texts while no story is read. */
    QVariantMap storyView() const;
    QVariantList mapKinds() const;

    /** A row of the list tapped: opens it, reads the story or plays the film, as the page does. */
    Q_INVOKABLE void tapRow(int index);
    /** "All stories": the News list comes back. */
    Q_INVOKABLE void showAllStories() { setStory(std::nullopt); }
    Q_INVOKABLE void search();
    Q_INVOKABLE void ask();
    Q_INVOKABLE void searchPlaces();
    Q_INVOKABLE void nearby(const QString &kind);
    Q_INVOKABLE void toggleRadio();

Q_SIGNALS:
    void copyChanged();
    void tabsChanged();
    void placeChanged();
    void queryChanged();
    void bannerChanged();
    void storyChanged();
    void contentChanged();

private:
    /** Draws the page again from the copy as it is now; tells QML only when something drawn changed. */
    void redraw();

    QPointer<OpenCopy> m_copy;
    QMetaObject::Connection m_copyConnection;
    QPointer<TabScreen> m_tabs;
    PagePlayers m_players;
    const PlacePage *m_page;
    QString m_query;
    QString m_banner;
    std::optional<QList<DirRow>> m_results;
    std::optional<Story> m_story;

    bool m_online = false;
    PageRowModel m_rowModel;
    QString m_emptyText;
    QStringList m_waitingFiles;
    QVariantList m_askTurns;
    QString m_radioLine;
    QString m_radioOfflineLine;
};
