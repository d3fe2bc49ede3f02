// SPDX-License-Identifier: MIT
#include "pageactions.h"

#include "home/phonehome.h"
#include "screens/placepage.h"
#include "outbox/ask.h"
#include "screens/pageplayers.h"
#include "screens/roompagemodel.h"
#include "screens/tabscreen.h"
#include "sync/placefetches.h"

#include <QVariantMap>

#include <QCoroTask>

namespace {

using Fetch = QCoro::Task<Result<QList<DirRow>>>;

const QStringList kinds = {u"restaurants"_qs, u"gas"_qs, u"grocery"_qs, u"coffee"_qs, u"pharmacy"_qs, u"hospital"_qs, u"park"_qs};

/** What a request needs from the page when it starts; none without the tabs that reach the network. */
struct Start {
    QNetworkAccessManager &network;
    QString door;
};

std::optional<Start> start(RoomPageModel &page)
{
    TabScreen *tabs = page.tabs();
    if (!tabs)
        return std::nullopt;
    return Start{tabs->services().network, page.openCopy().door};
}

QCoro::Task<> showSearch(Fetch fetch, QPointer<RoomPageModel> page)
{
    const auto found = co_await std::move(fetch);
    // A page that closed meanwhile has nothing left to show the answer on.
    if (!page)
        co_return;
    if (found) {
        page->setResults(*found);
        page->setBanner(QString());
    } else {
        page->setResults(std::nullopt);
        page->setBanner(found.error().description());
    }
}

/**
 * The places found go into the copy as it is when they arrive, not as it was
 * when the search started, so whatever was saved meanwhile (a note, an Ask
 * answer, another search) stays. They are kept even when the page has closed:
 * only the page's banner goes with it.
 */
QCoro::Task<> storePlaces(Fetch fetch, QPointer<TabScreen> tabs, QPointer<RoomPageModel> page, bool clearsBanner)
{
    const auto found = co_await std::move(fetch);
    if (!found) {
        if (page)
            page->setBanner(found.error().description());
        co_return;
    }
    if (tabs && tabs->services().home.pocket()) {
        Pocket pocket = *tabs->services().home.pocket();
        pocket.mapHits = *found;
        tabs->save(std::move(pocket));
    }
    if (page && clearsBanner)
        page->setBanner(QString());
}

} // namespace

QVariantList mapKindButtons()
{
    QVariantList buttons;
    for (const QString &kind : kinds)
        buttons.append(QVariantMap{{u"kind"_qs, kind}, {u"label"_qs, mapKindLabel(kind)}});
    return buttons;
}

QString mapKindLabel(const QString &kind)
{
    QString label = kind;
    for (qsizetype i = 0; i < label.size(); ++i) {
        if (i == 0 || label.at(i - 1).isSpace())
            label[i] = label.at(i).toUpper();
    }
    return label;
}

std::optional<QString> rowPath(const QString &href)
{
    if (href.isEmpty())
        return std::nullopt;
    return href.startsWith(u'/') ? href : u'/' + href;
}

void tapPageRow(RoomPageModel &page, int index)
{
    const Pocket &pocket = page.openCopy();
    const auto at = [index](const auto &list) { return index >= 0 && index < list.size() ? &list.at(index) : nullptr; };
    const QList<DirRow> *openable = nullptr;
    switch (placePage(page.place()).list) {
    case PlaceList::News:
        if (const Story *story = at(pocket.news))
            page.setStory(*story);
        return;
    case PlaceList::Movies:
        if (const DirRow *film = at(pocket.movies))
            playFilm(page, film->name);
        return;
    case PlaceList::Directory:
        openable = &pocket.directory;
        break;
    case PlaceList::Games:
        openable = &pocket.games;
        break;
    case PlaceList::MapHits:
        openable = &pocket.mapHits;
        break;
    case PlaceList::Events:
        openable = &pocket.events;
        break;
    case PlaceList::Shares:
        openable = &pocket.shares;
        break;
    case PlaceList::Messages:
    case PlaceList::Notes:
    case PlaceList::Members:
    case PlaceList::DirectorySearch:
    case PlaceList::None:
        return;
    }
    if (const DirRow *row = at(*openable))
        openRow(page, row->href);
}

void openRow(RoomPageModel &page, const QString &href)
{
    const std::optional<QString> path = rowPath(href);
    if (page.online() && path && page.tabs()) {
        page.tabs()->onOpen(*path);
        return;
    }
    page.setBanner(href.isEmpty() ? pageText::nothingToOpen : pageText::opensOnline);
}

void directorySearch(RoomPageModel &page)
{
    const QString query = page.query().trimmed();
    const auto request = page.online() && !query.isEmpty() ? start(page) : std::nullopt;
    if (!request) {
        page.setResults(std::nullopt);
        page.setBanner(query.isEmpty() ? QString() : pageText::showingCopy);
        return;
    }
    page.setBanner(pageText::searching);
    showSearch(searchDirectory(request->network, request->door, query), &page);
}

void askFromDirectory(RoomPageModel &page)
{
    // The copy is read and saved through the tabs, which outlive the page; only the banner is the page's.
    const QPointer<TabScreen> tabs = page.tabs();
    if (!tabs)
        return;
    const QPointer<RoomPageModel> self(&page);
    AskPage asking{
        .pocket = [tabs] { return tabs && tabs->services().home.pocket() ? *tabs->services().home.pocket() : Pocket(); },
        .save = [tabs](Pocket pocket) {
            if (tabs)
                tabs->save(std::move(pocket));
        },
        .setBanner = [self](QString banner) {
            if (self)
                self->setBanner(banner);
        },
        .owner = &page,
    };
    // Runs on by itself: the exchange is kept even when the page goes first.
    static_cast<void>(askAction(tabs->services().network, page.query(), page.online(), std::move(asking)));
}

void placeSearch(RoomPageModel &page)
{
    const QString query = page.query().trimmed();
    if (query.isEmpty())
        return;
    if (!page.online()) {
        page.setBanner(pageText::placesOffline);
        return;
    }
    if (const auto request = start(page))
        storePlaces(searchMaps(request->network, request->door, query), page.tabs(), &page, true);
}

void nearbySearch(RoomPageModel &page, const QString &kind)
{
    if (!page.online()) {
        page.setBanner(pageText::nearbyOffline);
        return;
    }
    if (const auto request = start(page))
        storePlaces(nearbyMaps(request->network, request->door, kind), page.tabs(), &page, false);
}

void playFilm(RoomPageModel &page, const QString &filmId)
{
    if (!page.online() || filmId.isEmpty()) {
        page.setBanner(pageText::filmsOffline);
        return;
    }
    page.players()->setMovie(filmId, page.online(), page.openCopy().door);
}

void toggleRadio(RoomPageModel &page)
{
    // Stop always works; Play asks the computer for its stream, so it waits until the computer is on.
    if (!page.players()->radioOn() && !page.online())
        return;
    page.players()->toggleRadio(page.openCopy().door);
}
