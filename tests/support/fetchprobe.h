// SPDX-License-Identifier: MIT
#pragma once

// Whether a window asked a loopback listener for anything: the test puts one
// image of its own on the window, through the same engine, after everything
// it showed; once that request has come, any earlier one would have too.

#include "eventually.h"
#include "loopbackhttp.h"

#include <QBuffer>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

/** The paths the listener was asked for, the probe's own last; empty when not even the probe came. */
inline QStringList fetchedThroughProbe(QQmlEngine &engine, QQuickWindow &window, LoopbackHttp &listener)
{
    // A real picture, so that the probe itself loads cleanly.
    QImage image(1, 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    listener.reply.body = png.data();

    QQmlComponent probe(&engine);
    probe.setData(QStringLiteral("import QtQuick\nText { textFormat: Text.RichText; text: '<img src=\"%1/probe.png\">' }")
                      .arg(listener.door())
                      .toUtf8(),
                  QUrl());
    std::unique_ptr<QObject> created(probe.create());
    auto *item = qobject_cast<QQuickItem *>(created.get());
    if (!item)
        return {};
    item->setParentItem(window.contentItem());
    const auto probed = [&] {
        for (const RecordedRequest &request : listener.requests)
            if (request.target == "/probe.png")
                return true;
        return false;
    };
    if (!eventually(probed))
        return {};
    QStringList asked;
    for (const RecordedRequest &request : listener.requests)
        asked.append(QString::fromLatin1(request.target));
    return asked;
}
