// SPDX-License-Identifier: MIT
#pragma once

// A message or a file for a member: the member's confirmed key is fetched and
// checked against the remembered one, the text is sealed to it (a message
// also to the phone's own key, so this phone can read what it sent), and only
// the sealed box is posted.

#include "copy/pocket.h"
#include "link/callcomputer.h"
#include "outbox/personkeys.h"
#include "platform/error.h"

#include <QHash>
#include <QString>

#include <QCoroTask>

#include <openssl/types.h>

#include <memory>

class QNetworkAccessManager;

/** What one send did: its outcome, and the keys the copy remembers from then on. */
struct MemberDelivery {
    Result<void> sent;
    // With the checked key once the box was sealed, even when the request
    // that followed failed; unchanged when the send stopped before that.
    PersonKeys personKeys;
};

/**
 * Key texts read during one pass. Every message is sealed twice and reading
 * a DER key costs the crypto library about as much as the agreement itself,
 * so each text is read once per pass. Used on the interface thread only; the
 * sealing worker gets the keys themselves.
 */
class ReadKeys
{
public:
    std::shared_ptr<EVP_PKEY> find(const QString &keyText) const { return m_keys.value(keyText); }
    void keep(const QString &keyText, std::shared_ptr<EVP_PKEY> key)
    {
        if (key)
            m_keys.insert(keyText, std::move(key));
    }

private:
    QHash<QString, std::shared_ptr<EVP_PKEY>> m_keys;
};

/**
 * Sends a "message" or "file" item of the pocket's outbox to its member.
 * Fails with KeyChanged when the member's key differs from the remembered one
 * and the item does not trust a new key; nothing is sealed or sent then.
 */
[[nodiscard]] QCoro::Task<MemberDelivery> deliverToMember(QNetworkAccessManager &network, Pocket pocket, OutItem item,
                                                          std::shared_ptr<ReadKeys> readKeys);

/** POST "/api/send": "mac", "to", "box", and "copy" only when there is one. */
ComputerRequest messageRequest(const QString &door, const QString &mac, const QString &to, const QString &box, const QString &copy);

/** POST "/api/share": "mac", "to", "box", and "name" ("note.txt" when empty). */
ComputerRequest fileRequest(const QString &door, const QString &mac, const QString &to, const QString &box, const QString &name);
