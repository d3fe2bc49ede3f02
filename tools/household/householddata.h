// SPDX-License-Identifier: MIT
#pragma once

// What the household's computer has to show besides messages and notes:
// directory pages, news, places, games, films, calendar, shared files and the
// radio. Kept in the JSON form the computer answers with.

#include <QJsonArray>
#include <QJsonObject>

struct HouseholdData {
    QJsonArray directory; // {"title", "about", "name", "href"}
    QJsonArray stories;   // {"title", "deck", "body", "source"}
    QJsonArray places;    // {"display_name", "type", "lat", "lon"}
    QJsonArray games;     // {"title", "about", "name", "href"}
    QJsonArray movies;    // {"id", "title", "series"}
    QJsonArray events;    // {"title", "start", "where"}
    QJsonArray shares;    // files the household keeps for every phone: {"title", "about", "name", "href"}
    QJsonObject radio;    // {"title", "station", "band", "frequency"}
};

/** A small, believable household. */
HouseholdData sampleHousehold();

/**
 * Replaces lists by generated ones of the sizes asked for ("directory",
 * "stories" with "storyChars" characters of body each, "movies", "events",
 * "shares"); lists not named stay. For benchmarks that need large answers.
 */
void fillHousehold(HouseholdData &data, const QJsonObject &sizes);
