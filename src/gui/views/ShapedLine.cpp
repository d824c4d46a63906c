/*
 * Shapes a line of text once in the constructor and replays its glyph runs in Draw, shifted by the
 * offset worked out there. When no runs were kept, or the painter's layout direction differs from
 * the stored one, Draw hands the same text, flags and rectangle to drawText instead.
 */
#include "gui/views/ShapedLine.h"

#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace {
// drawText puts its origin on a 1/64 pixel, rounded toward zero; the glyph runs start from the same one.
qreal OnSixtyFourth(qreal value)
{
    // 10.99 * 64 is 703.36, cut to 703, which gives 10.984375.
    return std::trunc(value * 64.0) / 64.0;
}

bool LaidOutAsItIs(const QString& text)
{
    for (QChar c : text) {
        if (c == u'\t' || c == u'\r' || c == u'\n' || c == u'\x9c' || c == QChar::LineSeparator ||
            c == QChar::ParagraphSeparator) {
            return false;
        }
    }
    return true;
}
} // namespace

CShapedLine::CShapedLine(const QString& text, const QFont& font, Qt::LayoutDirection direction, QSize size,
                         Qt::Alignment horizontal)
    : m_text(text), m_direction(direction), m_size(size),
      m_flags(int(Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter | horizontal))
{
    const bool rightToLeft =
        direction == Qt::RightToLeft || (direction == Qt::LayoutDirectionAuto && text.isRightToLeft());
    if (rightToLeft || !LaidOutAsItIs(text)) {
        return;
    }
    // As drawText lays out a single line: in the painter's direction, no wrapping width, aligned afterwards.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(direction);
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    // The width is far beyond any real line and the text is left-aligned, so the glyphs start at 0
    // and m_offset alone carries the alignment.
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    const qreal height = line.ascent() + line.descent();
    qreal x = 0;
    if (horizontal & Qt::AlignRight) {
        // In a width of 100, a text 30 wide starts at 70, or at 35 when centred. A text wider than
        // the rectangle gets a negative x and sticks out on the left.
        x = size.width() - line.horizontalAdvance();
    } else if (horizontal & Qt::AlignHCenter) {
        x = (size.width() - line.horizontalAdvance()) / 2;
    }
    m_offset = QPointF(x, (size.height() - height) / 2);
    m_runs = layout.glyphRuns();
    m_shaped = true;
}

void CShapedLine::Draw(QPainter& painter, QPoint topLeft) const
{
    if (!m_shaped || painter.layoutDirection() != m_direction) {
        painter.drawText(QRect(topLeft, m_size), m_flags, m_text);
        return;
    }
    const QPointF origin(OnSixtyFourth(topLeft.x() + m_offset.x()), OnSixtyFourth(topLeft.y() + m_offset.y()));
    for (const QGlyphRun& run : m_runs) {
        painter.drawGlyphRun(origin, run);
    }
}
