// SPDX-License-Identifier: MIT
#pragma once

// The saved copy: everything the phone keeps of the household, as one value.

#include <QList>
#include <QMap>
#include <QString>
#include <QUuid>

// Row ids tell rows apart while the copy is open; they are never stored.
struct MessageRow {
    QUuid id = QUuid::createUuid();
    QString from;
    QString to;
    QString text;
    QString time;
};

struct NoteRow {
    QUuid id = QUuid::createUuid();
    QString name;
    QString text;
    QString time;
};

struct PersonRow {
    QUuid id = QUuid::createUuid();
    QString name;
    bool active = false;
};

/** One row of the directory, games, films, events, map hits or shares. */
struct DirRow {
    QUuid id = QUuid::createUuid();
    QString title;
    QString about;
    QString name;
    QString href;
};

struct Story {
    QUuid id = QUuid::createUuid();
    QString title;
    QString deck;
    QString body;
    QString source;
};

struct AskTurn {
    QUuid id = QUuid::createUuid();
    QString role;
    QString content;
};

/** An item waiting to be sent; its id is stored, so it survives reopening. */
struct OutItem {
    QString id;
    QString kind;
    QString to;
    QString text;
    QString name;
    bool trustNewKey = false;
    bool keyChanged = false;
};

// Every row is its texts and an id: moving one is moving its bytes, which
// lets lists of tens of thousands of rows grow and shift without touching
// each row.
Q_DECLARE_TYPEINFO(MessageRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(NoteRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(PersonRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(DirRow, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(Story, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(AskTurn, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(OutItem, Q_RELOCATABLE_TYPE);

struct Pocket {
    QString mac;
    QString name;
    QString door;
    QList<MessageRow> messages;
    QList<NoteRow> notes;
    QList<PersonRow> members;
    QList<DirRow> directory;
    QList<Story> news;
    QList<DirRow> games;
    QList<DirRow> movies;
    QList<DirRow> events;
    QList<DirRow> mapHits;
    QList<DirRow> shares;
    QList<AskTurn> ask;
    QList<OutItem> outbox;
    QString radio;
    QMap<QString, QString> personKeys;
    QString sealPublic;
    QString devicePrivate;
    QString devicePublic;
};
