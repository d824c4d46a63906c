#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QString>

class QPainter;

// One line of text as QPainter::drawText(rect, Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter |
// horizontal, text) draws it, to the pixel, in rectangles of one size: shaped once, its glyphs drawn again and
// again. Shaping is most of the cost of drawing a list's text.
class CShapedLine
{
public:
    CShapedLine() = default;
    CShapedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction, QSize size,
                Qt::Alignment horizontal);

    // In the rectangle of the size given whose top left is topLeft, on a painter with the font and layout
    // direction given.
    void Draw(QPainter& painter, QPoint topLeft) const;

private:
    QString m_text;
    bool m_shaped = false; // else drawText draws it (texts it lays out otherwise: tabs, line breaks, right to left)
    Qt::LayoutDirection m_direction = Qt::LeftToRight;
    QList<QGlyphRun> m_runs;
    QPointF m_offset; // of drawText's origin from the rectangle's top left
    QSize m_size;
    int m_flags = 0;
};
