// SPDX-License-Identifier: MIT
#pragma once

#include "copy/pocket.h"
#include "screens/roompagemodel.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

/**
 * The writing side of a place page: the composer's fields on Messages, Notes
 * and Files, keeping what is written on the phone, accepting a member's
 * changed key, and the send either starts while the computer answers. The
 * fields live as long as the page; a send it started outlives it.
 */
class PageComposer : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(RoomPageModel *page READ page WRITE setPage NOTIFY pageChanged REQUIRED)
    Q_PROPERTY(OpenCopy *copy READ copy WRITE setCopy NOTIFY copyChanged REQUIRED)
    Q_PROPERTY(QString to READ to WRITE setTo NOTIFY toChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString fileName READ fileName WRITE setFileName NOTIFY fileNameChanged)
    Q_PROPERTY(bool shown READ shown NOTIFY pageChanged)
    Q_PROPERTY(bool showsTo READ showsTo NOTIFY pageChanged)
    Q_PROPERTY(bool showsFileName READ showsFileName NOTIFY pageChanged)
    Q_PROPERTY(QString textLabel READ textLabel NOTIFY pageChanged)
    Q_PROPERTY(bool keyChanged READ keyChanged NOTIFY keyChangedChanged)
public:
    explicit PageComposer(QObject *parent = nullptr);

    RoomPageModel *page() const { return m_page; }
    void setPage(RoomPageModel *page);
    /** The open copy the composer keeps into and sends from. */
    OpenCopy *copy() const { return m_copy; }
    void setCopy(OpenCopy *copy);

    QString to() const { return m_to; }
    void setTo(const QString &to);
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

    /** The composer shows on the pages whose place has one: Messages, Notes and Files. */
    bool shown() const;
    bool showsTo() const;
    bool showsFileName() const;
    /** "Note", "Text" or "Message". */
    QString textLabel() const;
    /** Some waiting item stopped at a member's changed key: "Accept the new key" shows, on every page. */
    bool keyChanged() const { return m_keyChanged; }
    /** Sends this composer started that have not saved yet. */
    int sendsInFlight() const { return m_sendsInFlight; }

    /** "Keep on this phone": a refused input changes nothing at all. */
    Q_INVOKABLE void keep();
    /** "Accept the new key". */
    Q_INVOKABLE void acceptKey();

Q_SIGNALS:
    void pageChanged();
    void copyChanged();
    void toChanged();
    void textChanged();
    void fileNameChanged();
    void keyChangedChanged();

private:
    /** The page's composer fields; none without a page. */
    const ComposerFields &fields() const;
    void updateKeyChanged();
    /** Saves the copy and, while the computer answers, sends it; true when a send started. */
    bool saveAndSend(Pocket pocket);
    QCoro::Task<> runSend(Pocket saved);

    QPointer<RoomPageModel> m_page;
    QPointer<OpenCopy> m_copy;
    QString m_to;
    QString m_text;
    QString m_fileName;
    bool m_keyChanged = false;
    int m_sendsInFlight = 0;
};
