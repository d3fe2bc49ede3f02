// SPDX-License-Identifier: MIT
#pragma once

#include "link/discovery.h"
#include "platform/cancellation.h"
#include "screens/presetsingleton.h"

#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class PhoneHome;
class QNetworkAccessManager;
class Vault;

namespace setupText {
inline const QString looking = QStringLiteral("Looking for the computer on this Wi-Fi.");
inline const QString found = QStringLiteral("Read the six words on the computer. Join only if they are the same.");
inline const QString notFound = QStringLiteral("The computer has to be on, and on this Wi-Fi, to admit this phone.");
} // namespace setupText

/**
 * The first-run screen: finds the computer, shows its six words, takes the
 * name and the passcode twice and admits the phone. On success it hands the
 * sealed copy to the home, which replaces this screen.
 */
class SetupScreen : public QObject, public PresetSingleton<SetupScreen>
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString door READ door NOTIFY foundChanged)
    Q_PROPERTY(QStringList words READ words NOTIFY foundChanged)
    Q_PROPERTY(QString wordsLine READ wordsLine NOTIFY foundChanged)
    Q_PROPERTY(bool confirmed READ confirmed NOTIFY foundChanged)
    Q_PROPERTY(Section section READ section NOTIFY foundChanged)
    Q_PROPERTY(QString note READ note NOTIFY noteChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString pass READ pass WRITE setPass NOTIFY passChanged)
    Q_PROPERTY(QString again READ again WRITE setAgain NOTIFY againChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString lookTitle READ lookTitle NOTIFY busyChanged)
    Q_PROPERTY(QString admitTitle READ admitTitle NOTIFY busyChanged)
public:
    /**
     * The part of the form shown: the search until a computer is found, then
     * its words until they are confirmed, then the phone's name and passcode.
     */
    enum Section { Search, Words, Phone };
    Q_ENUM(Section)
    static Section sectionFor(bool found, bool confirmed);

    SetupScreen(PhoneHome &home, Vault &vault, QNetworkAccessManager &network, Discovery discovery, QObject *parent = nullptr);
    ~SetupScreen() override;

    QString door() const { return m_door; }
    QStringList words() const { return m_words; }
    QString wordsLine() const { return m_words.join(QStringLiteral("  ")); }
    QString sealPublic() const { return m_sealPublic; }
    bool confirmed() const { return m_confirmed; }
    Section section() const { return sectionFor(!m_door.isEmpty(), m_confirmed); }
    QString note() const { return m_note; }
    QString name() const { return m_name; }
    void setName(const QString &name);
    QString pass() const { return m_pass; }
    void setPass(const QString &pass);
    QString again() const { return m_again; }
    void setAgain(const QString &again);
    bool busy() const { return m_busy; }
    QString lookTitle() const;
    QString admitTitle() const;

    /** Looks for any computer; shown when the screen appears and on "Look again". Ignored while busy. */
    Q_INVOKABLE void search();
    /** "These words match". */
    Q_INVOKABLE void confirmWords();
    /** "Set up this phone". Ignored while busy. */
    Q_INVOKABLE void admitPhone();

Q_SIGNALS:
    void foundChanged();
    void noteChanged();
    void nameChanged();
    void passChanged();
    void againChanged();
    void busyChanged();

private:
    QCoro::Task<> runSearch();
    QCoro::Task<> runAdmission();
    void setNote(const QString &note);
    void setBusy(bool busy);

    PhoneHome &m_home;
    Vault &m_vault;
    QNetworkAccessManager &m_network;
    Discovery m_discovery;
    // Ends a search still running when the screen goes away.
    Cancellation m_cancellation;

    QString m_door;
    QStringList m_words;
    QString m_sealPublic;
    bool m_confirmed = false;
    QString m_note = setupText::looking;
    QString m_name;
    QString m_pass;
    QString m_again;
    bool m_busy = false;
};
