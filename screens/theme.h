// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QObject>
#include <QtQml/qqmlregistration.h>

/**
 * The app's one look: its five colours (always the dark appearance, paletteGold as
 * accent), the shades made from them, how far secondary text is dimmed, and
 * the text sizes. Pages take every colour and size from here.
 */
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor paletteCream MEMBER paletteCream CONSTANT)
    Q_PROPERTY(QColor paletteGold MEMBER paletteGold CONSTANT)
    Q_PROPERTY(QColor paletteGreen MEMBER paletteGreen CONSTANT)
    Q_PROPERTY(QColor paletteNight MEMBER paletteNight CONSTANT)
    Q_PROPERTY(QColor paletteMoss MEMBER paletteMoss CONSTANT)

    Q_PROPERTY(QColor raised MEMBER raised CONSTANT)
    Q_PROPERTY(QColor tabBar MEMBER tabBar CONSTANT)
    Q_PROPERTY(QColor veil MEMBER veil CONSTANT)
    Q_PROPERTY(QColor goldPressed MEMBER goldPressed CONSTANT)
    Q_PROPERTY(QColor goldTint MEMBER goldTint CONSTANT)
    Q_PROPERTY(QColor goldTintPressed MEMBER goldTintPressed CONSTANT)
    Q_PROPERTY(QColor goldBorder MEMBER goldBorder CONSTANT)
    Q_PROPERTY(QColor dimmedCream MEMBER dimmedCream CONSTANT)
    Q_PROPERTY(QColor shade MEMBER shade CONSTANT)
    Q_PROPERTY(QColor noPicture MEMBER noPicture CONSTANT)
    Q_PROPERTY(QColor webPage MEMBER webPage CONSTANT)
    Q_PROPERTY(qreal dimmed MEMBER dimmed CONSTANT)

    Q_PROPERTY(int caption MEMBER caption CONSTANT)
    Q_PROPERTY(int footnote MEMBER footnote CONSTANT)
    Q_PROPERTY(int subheadline MEMBER subheadline CONSTANT)
    Q_PROPERTY(int body MEMBER body CONSTANT)
    Q_PROPERTY(int title3 MEMBER title3 CONSTANT)
    Q_PROPERTY(int title MEMBER title CONSTANT)
    Q_PROPERTY(int barTitle MEMBER barTitle CONSTANT)
    Q_PROPERTY(int largeTitle MEMBER largeTitle CONSTANT)
    Q_PROPERTY(int touchTarget MEMBER touchTarget CONSTANT)
    Q_PROPERTY(int edgeSwipe MEMBER edgeSwipe CONSTANT)
    static QColor withAlpha(QColor colour, float alpha)
    {
        colour.setAlphaF(alpha);
        return colour;
    }

public:
    using QObject::QObject;

    static inline const QColor paletteCream = QColor::fromRgbF(0.96f, 0.94f, 0.90f);
    static inline const QColor paletteGold = QColor::fromRgbF(0.90f, 0.79f, 0.54f);
    static inline const QColor paletteGreen = QColor::fromRgbF(0.56f, 0.81f, 0.69f);
    static inline const QColor paletteNight = QColor::fromRgbF(0.03f, 0.07f, 0.06f);
    static inline const QColor paletteMoss = QColor::fromRgbF(0.09f, 0.16f, 0.14f);

    /** How much of secondary text shows through: notes, footers, the way on. */
    static constexpr qreal dimmed = 0.6;

    /** A block a shade above the background: a form's section, a question's panel. */
    static inline const QColor raised = paletteNight.lighter(220);
    static inline const QColor tabBar = paletteMoss.darker(130);
    /** A thin veil over whatever scrolls behind the composer. */
    static inline const QColor veil = withAlpha(paletteMoss, 0.82);
    static inline const QColor goldPressed = paletteGold.darker(120);
    /** The quiet ground of a bordered button, and while it is pressed. */
    static inline const QColor goldTint = withAlpha(paletteGold, 0.16);
    static inline const QColor goldTintPressed = withAlpha(paletteGold, 0.3);
    static inline const QColor goldBorder = paletteGold.darker(160);
    /** Cream as dimmed as secondary text, for a mark that is off. */
    static inline const QColor dimmedCream = withAlpha(paletteCream, dimmed);
    /** What a modal question lays over the page behind it. */
    static inline const QColor shade = QColor::fromRgbF(0, 0, 0, dimmed);
    /** Where a film's picture has not come yet. */
    static inline const QColor noPicture = QColor(Qt::black);
    /** The computer's pages expect the browser's white behind them, not the app's night. */
    static inline const QColor webPage = QColor(Qt::white);

    // The phone's text styles as pixel sizes, so every page sizes its lines alike.
    static constexpr int caption = 12;
    static constexpr int footnote = 13;
    static constexpr int subheadline = 15;
    static constexpr int body = 17;
    static constexpr int title3 = 20;
    static constexpr int title = 28;
    /** A navigation bar's large title. */
    static constexpr int barTitle = 30;
    static constexpr int largeTitle = 34;

    /** The least height, in logical pixels, of anything a finger presses: a button, a row, a tab. */
    static constexpr int touchTarget = 44;
    /** How far in from a side a finger's swipe along the screen may start: back, or through the platform's history. */
    static constexpr int edgeSwipe = 24;

};
