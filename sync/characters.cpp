// SPDX-License-Identifier: MIT
#include "characters.h"

#include <QTextBoundaryFinder>

QString firstCharacters(const QString &text, qsizetype count)
{
    // Every character takes at least one UTF-16 unit, so a short text needs no walk.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype seen = 0;
    while (graphemes.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(graphemes.position());
    }
    return text;
}

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (graphemes.toNextBoundary() != -1)
        ++count;
    return count;
}
