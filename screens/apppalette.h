// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/** The app's five colours; it always shows them in the dark appearance with gold as accent. */
class AppPalette : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor paletteCream MEMBER paletteCream CONSTANT)
    Q_PROPERTY(QColor paletteGold MEMBER paletteGold CONSTANT)
    Q_PROPERTY(QColor paletteGreen MEMBER paletteGreen CONSTANT)
    Q_PROPERTY(QColor paletteNight MEMBER paletteNight CONSTANT)
    Q_PROPERTY(QColor paletteMoss MEMBER paletteMoss CONSTANT)
public:
    using QObject::QObject;

    const QColor paletteCream = QColor::fromRgbF(0.96f, 0.94f, 0.90f);
    const QColor paletteGold = QColor::fromRgbF(0.90f, 0.79f, 0.54f);
    const QColor paletteGreen = QColor::fromRgbF(0.56f, 0.81f, 0.69f);
    const QColor paletteNight = QColor::fromRgbF(0.03f, 0.07f, 0.06f);
    const QColor paletteMoss = QColor::fromRgbF(0.09f, 0.16f, 0.14f);
};
