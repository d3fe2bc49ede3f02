// SPDX-License-Identifier: MIT
#pragma once

// One refresh of the whole copy from the computer: a usable signing key, the
// carry, then every place, strictly one request after another. A step that
// gets no usable answer leaves its part of the copy as it was.

#include "copy/pocket.h"
#include "platform/error.h"

#include <QJsonObject>
#include <QString>

#include <QCoroTask>

#include <memory>

class OpenedMessages;
class QNetworkAccessManager;

/**
 * The copy brought up to date; never fails, saves nothing. An empty door
 * changes nothing. The carry's sealed messages that `opened` holds are not
 * opened again, and `opened` ends holding the carry's; without it every one
 * is opened.
 */
[[nodiscard]] QCoro::Task<Pocket> refreshCopy(QNetworkAccessManager &network, Pocket pocket, std::shared_ptr<OpenedMessages> opened = {});

/** The radio station's line, such as "Home · FM · 101.5". */
[[nodiscard]] QCoro::Task<Result<QString>> fetchRadioStatus(QNetworkAccessManager &network, QString door);

/** Station, band in capitals and frequency, leaving out the empty ones, joined with " · ". */
QString radioLine(const QJsonObject &status);
