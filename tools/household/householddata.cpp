// SPDX-License-Identifier: MIT
#include "householddata.h"

#include <QDate>

namespace {

// The href wraps the name in slashes: "kitchen" becomes "/kitchen/". Both the directory rows and
// the game rows use this shape.
QJsonObject dirRow(const QString &title, const QString &about, const QString &name)
{
    return {{u"title"_qs, title}, {u"about"_qs, about}, {u"name"_qs, name}, {u"href"_qs, u"/"_qs + name + u"/"_qs}};
}

QJsonObject story(const QString &title, const QString &deck, const QString &body, const QString &source)
{
    return {{u"title"_qs, title}, {u"deck"_qs, deck}, {u"body"_qs, body}, {u"source"_qs, source}};
}

// The coordinates go in as JSON numbers under "lat" and "lon", beside "display_name" and "type".
QJsonObject place(const QString &displayName, const QString &type, double lat, double lon)
{
    return {{u"display_name"_qs, displayName}, {u"type"_qs, type}, {u"lat"_qs, lat}, {u"lon"_qs, lon}};
}

QJsonObject film(const QString &id, const QString &title, const QString &series)
{
    return {{u"id"_qs, id}, {u"title"_qs, title}, {u"series"_qs, series}};
}

QJsonObject event(const QString &title, int dayOffset, const QString &time, const QString &where)
{
    // The date is computed from the local current date on each call, so the start reads as an ISO
    // date, a space and the time, shifted by dayOffset days from today.
    const QString day = QDate::currentDate().addDays(dayOffset).toString(Qt::ISODate);
    return {{u"title"_qs, title}, {u"start"_qs, day + u' ' + time}, {u"where"_qs, where}};
}

/** Readable filler of exactly `length` characters. */
QString prose(qsizetype length, int seed)
{
    // Words are taken cyclically starting at index seed, and every ninth word (i % 9 == 8) ends a
    // sentence with ". ".
    static const QStringList words = {u"the"_qs, u"kitchen"_qs, u"garden"_qs, u"evening"_qs, u"neighbours"_qs, u"market"_qs,
                                      u"bicycle"_qs, u"window"_qs, u"river"_qs, u"bread"_qs, u"quietly"_qs, u"after"_qs};
    QString text;
    text.reserve(length + 16);
    // Words are appended until the text reaches length, then cut, so the result may end mid-word.
    // prose(20, 0) builds "the kitchen garden evening " (27 characters) and returns "the kitchen
    // garden e".
    for (int i = seed; text.size() < length; ++i)
        text += words[i % words.size()] + (i % 9 == 8 ? u". "_qs : u" "_qs);
    text.truncate(length);
    return text;
}

int sizeOf(const QJsonObject &sizes, const char16_t *key)
{
    // A missing or non-numeric size reads as 0 through toInt, and a negative one is raised to 0.
    // Either way the list it names ends up empty.
    return qMax(0, sizes.value(QStringView(key)).toInt());
}

} // namespace

HouseholdData sampleHousehold()
{
    HouseholdData data;
    data.directory = {
        dirRow(u"Kitchen"_qs, u"Recipes, the shopping list and who cooks when."_qs, u"kitchen"_qs),
        dirRow(u"Garden"_qs, u"Watering plan and the seed calendar."_qs, u"garden"_qs),
        dirRow(u"Bills"_qs, u"Electricity, water and the internet contract."_qs, u"bills"_qs),
        dirRow(u"Car"_qs, u"Service dates, tyres and the parking permit."_qs, u"car"_qs),
        dirRow(u"Wi-Fi"_qs, u"Network names and the guest password card."_qs, u"wifi"_qs),
        dirRow(u"Bins"_qs, u"Which bin goes out on which evening."_qs, u"bins"_qs),
        dirRow(u"Doctors"_qs, u"Practice hours and phone numbers."_qs, u"doctors"_qs),
    };
    data.stories = {
        story(u"Bridge on Mill Lane reopens"_qs, u"Cyclists get their short cut back."_qs,
              u"After eleven weeks of repairs the bridge on Mill Lane opens again on Saturday morning. The council says the new deck "
              "carries bicycles and prams; cars still go round by the station."_qs,
              u"Town paper"_qs),
        story(u"Farmers' market moves to Thursdays"_qs, u"Longer hours in summer."_qs,
              u"From next month the market on the square opens on Thursdays from two until seven. The cheese stall stays; a new "
              "baker from the valley joins."_qs,
              u"Town paper"_qs),
        story(u"Swimming pool heating repaired"_qs, u"Lanes are warm again."_qs,
              u"The indoor pool's heating works again after the part arrived from the manufacturer. Early swimming starts at half "
              "past six."_qs,
              u"Radio Lindenau"_qs),
        story(u"Library lends tools"_qs, u"Drills, ladders and a sewing machine."_qs,
              u"The library now lends tools for up to a week with a normal library card. Reservations work through the front desk."_qs,
              u"Library newsletter"_qs),
    };
    data.places = {
        place(u"Bakery Sonne, 4 Main Street, Lindenau"_qs, u"bakery"_qs, 51.3397, 12.3731),
        place(u"Linden Pharmacy, 12 Station Road, Lindenau"_qs, u"pharmacy"_qs, 51.3401, 12.3702),
        place(u"Riverside Park, Mill Lane, Lindenau"_qs, u"park"_qs, 51.3422, 12.3689),
        place(u"Fresh Market, 30 Station Road, Lindenau"_qs, u"supermarket"_qs, 51.3388, 12.3745),
        place(u"Cafe Kranich, 2 Market Square, Lindenau"_qs, u"cafe"_qs, 51.3393, 12.3760),
        place(u"Night Pharmacy, 1 Hospital Street, Lindenau"_qs, u"pharmacy"_qs, 51.3375, 12.3801),
        place(u"Corner Bakery, 19 Church Street, Lindenau"_qs, u"bakery"_qs, 51.3410, 12.3777),
    };
    data.games = {
        dirRow(u"Chess"_qs, u"Two players, on the living-room screen."_qs, u"chess"_qs),
        dirRow(u"Word Ladder"_qs, u"One word a day for the whole household."_qs, u"wordladder"_qs),
        dirRow(u"Memory"_qs, u"Pairs of family photos."_qs, u"memory"_qs),
    };
    data.movies = {
        film(u"harbour-lights"_qs, u"Harbour Lights"_qs, u""_qs),
        film(u"the-long-walk"_qs, u"The Long Walk"_qs, u""_qs),
        film(u"garden-year-1"_qs, u"Spring"_qs, u"A Garden Year"_qs),
        film(u"garden-year-2"_qs, u"Summer"_qs, u"A Garden Year"_qs),
        film(u"night train"_qs, u"Night Train"_qs, u""_qs),
    };
    data.events = {
        event(u"Bins out"_qs, 0, u"19:00"_qs, u"Front gate"_qs),
        event(u"Dentist, Ben"_qs, 1, u"08:30"_qs, u"Doctors' house"_qs),
        event(u"Football training"_qs, 2, u"17:00"_qs, u"Riverside Park"_qs),
        event(u"Grandma's birthday"_qs, 5, u"15:00"_qs, u"Home"_qs),
    };
    // Shares are written out in full because their href points under "/files/" rather than using
    // the dirRow shape.
    data.shares = {
        QJsonObject{{u"title"_qs, u"shopping-list.txt"_qs}, {u"about"_qs, u"From Ben"_qs}, {u"name"_qs, u"share-1"_qs},
                    {u"href"_qs, u"/files/share-1"_qs}},
        QJsonObject{{u"title"_qs, u"holiday-plan.txt"_qs}, {u"about"_qs, u"From Cleo"_qs}, {u"name"_qs, u"share-2"_qs},
                    {u"href"_qs, u"/files/share-2"_qs}},
    };
    data.radio = {{u"title"_qs, u"Evening mix"_qs}, {u"station"_qs, u"Household radio"_qs}, {u"band"_qs, u"fm"_qs}, {u"frequency"_qs, 101.5}};
    return data;
}

void fillHousehold(HouseholdData &data, const QJsonObject &sizes)
{
    // Each list is replaced only when its key is present, and untouched otherwise. {"directory":
    // 3} yields rows "Page 1" to "Page 3", named "page-1" to "page-3" and each with 60 characters
    // of prose.
    if (sizes.contains(u"directory")) {
        data.directory = {};
        for (int i = 1; i <= sizeOf(sizes, u"directory"); ++i)
            data.directory.append(dirRow(u"Page %1"_qs.arg(i), prose(60, i), u"page-%1"_qs.arg(i)));
    }
    if (sizes.contains(u"stories")) {
        // storyChars is read only when stories is present and defaults to 600. Each deck is 50
        // characters, and the same seed i starts both deck and body.
        const qsizetype chars = sizes.contains(u"storyChars") ? sizeOf(sizes, u"storyChars") : 600;
        data.stories = {};
        for (int i = 1; i <= sizeOf(sizes, u"stories"); ++i)
            data.stories.append(story(u"Story %1"_qs.arg(i), prose(50, i), prose(chars, i), u"Town paper"_qs));
    }
    if (sizes.contains(u"movies")) {
        data.movies = {};
        for (int i = 1; i <= sizeOf(sizes, u"movies"); ++i)
            data.movies.append(film(u"film-%1"_qs.arg(i), u"Film %1"_qs.arg(i), i % 3 == 0 ? u"Series %1"_qs.arg(i / 3) : QString()));
    }
    if (sizes.contains(u"events")) {
        data.events = {};
        for (int i = 1; i <= sizeOf(sizes, u"events"); ++i)
            data.events.append(event(u"Event %1"_qs.arg(i), i % 30, u"%1:00"_qs.arg(8 + i % 12, 2, 10, QChar(u'0')), u"Home"_qs));
    }
    if (sizes.contains(u"shares")) {
        data.shares = {};
        // Bulk shares follow the sample shares' shape, with href "/files/bulk-N" and all of them
        // from Ben.
        for (int i = 1; i <= sizeOf(sizes, u"shares"); ++i)
            data.shares.append(QJsonObject{{u"title"_qs, u"file-%1.txt"_qs.arg(i)}, {u"about"_qs, u"From Ben"_qs},
                                           {u"name"_qs, u"bulk-%1"_qs.arg(i)}, {u"href"_qs, u"/files/bulk-%1"_qs.arg(i)}});
    }
}
