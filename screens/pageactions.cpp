// SPDX-License-Identifier: MIT
#include "pageactions.h"

#include "outbox/ask.h"
#include "screens/opencopy.h"
#include "screens/pageplayers.h"
#include "screens/placepage.h"
#include "screens/roompagemodel.h"
#include "screens/tabscreen.h"
#include "sync/placefetches.h"

#include <QVariantMap>

#include <QCoroTask>

namespace {

using Fetch = QCoro::Task<Result<QList<DirRow>>>;

const QStringList kinds = {u"restaurants"_qs, u"gas"_qs, u"grocery"_qs, u"coffee"_qs, u"pharmacy"_qs, u"hospital"_qs, u"park"_qs};

/** What a request needs from the page when it starts; none without the open copy that reaches the network. */
struct Start {
    QNetworkAccessManager &network;
    QString door;
};

std::optional<Start> start(RoomPageModel &page)
{
    OpenCopy *copy = page.copy();
    if (!copy)
        return std::nullopt;
    return Start{copy->network(), copy->pocket().door};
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
QCoro::Task<> storePlaces(Fetch fetch, QPointer<OpenCopy> copy, QPointer<RoomPageModel> page, bool clearsBanner)
{
    const auto found = co_await std::move(fetch);
    if (!found) {
        if (page)
            page->setBanner(found.error().description());
        co_return;
    }
    if (copy && copy->isOpen()) {
        Pocket pocket = copy->pocket();
        pocket.mapHits = *found;
        copy->save(std::move(pocket));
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
    // The row as the list shows it: the rows follow every change of the copy.
    const ShownRows &rows = page.rows();
    switch (page.placeRow().tap) {
    case RowTap::Read:
        if (const Story *story = rows.row<Story>(index))
            page.setStory(*story);
        return;
    case RowTap::Play:
        if (const DirRow *film = rows.row<DirRow>(index))
            playFilm(page, film->name);
        return;
    case RowTap::Open:
        if (const DirRow *row = rows.row<DirRow>(index))
            openRow(page, row->href);
        return;
    case RowTap::None:
        return;
    }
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
    // The open copy is read and saved as it is then, outliving the page; only the banner is the page's.
    const QPointer<OpenCopy> copy = page.copy();
    if (!copy)
        return;
    const QPointer<RoomPageModel> self(&page);
    AskPage asking{
        .pocket = [copy] { return OpenCopy::of(copy); },
        .save = [copy](Pocket pocket) {
            if (copy)
                copy->save(std::move(pocket));
        },
        .setBanner = [self](QString banner) {
            if (self)
                self->setBanner(banner);
        },
        .owner = &page,
    };
    // Runs on by itself: the exchange is kept even when the page goes first.
    static_cast<void>(askAction(copy->network(), page.query(), page.online(), std::move(asking)));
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
        storePlaces(searchMaps(request->network, request->door, query), page.copy(), &page, true);
}

void nearbySearch(RoomPageModel &page, const QString &kind)
{
    if (!page.online()) {
        page.setBanner(pageText::nearbyOffline);
        return;
    }
    if (const auto request = start(page))
        storePlaces(nearbyMaps(request->network, request->door, kind), page.copy(), &page, false);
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
