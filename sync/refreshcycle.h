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

class QNetworkAccessManager;

/** The copy brought up to date; never fails, saves nothing. An empty door changes nothing. */
[[nodiscard]] QCoro::Task<Pocket> refreshCopy(QNetworkAccessManager &network, Pocket pocket);

/** The radio station's line, such as "Home · FM · 101.5". */
[[nodiscard]] QCoro::Task<Result<QString>> fetchRadioStatus(QNetworkAccessManager &network, QString door);

/** Station, band in capitals and frequency, leaving out the empty ones, joined with " · ". */
QString radioLine(const QJsonObject &status);
