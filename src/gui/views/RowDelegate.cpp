/*
 * Paints list cells in layers: background, marker image, then text. The text goes through Cell,
 * which shortens and shapes it once and keeps the result in m_cells, so repainting an unchanged
 * cell is normally just a lookup. The cache holds for one font, its metrics and one resolution, so
 * paint must set the painter's font before it calls Cell.
 */
#include "gui/views/RowDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include "gui/views/HeadlineListModel.h"
#include "gui/views/MarkerImages.h"

namespace {
const QString kEllipsis = QStringLiteral("...");
constexpr qsizetype kCellsKept = 1024; // far more cells than a screen shows

QColor Highlight()
{
    // Selection stays visible without focus, so it is always drawn in the active colours.
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

QColor HighlightedText()
{
    return QApplication::palette().color(QPalette::Active, QPalette::HighlightedText);
}

QPixmap BlendedWith(const QPixmap& image, const QColor& colour)
{
    QPixmap blended(image.size());
    blended.fill(Qt::transparent);
    QPainter painter(&blended);
    painter.drawPixmap(0, 0, image);
    // SourceAtop paints only where the image already has pixels, so the marker's transparent parts
    // stay clear; alpha 128 of 255 mixes in about half of the colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor half = colour;
    half.setAlpha(128);
    painter.fillRect(blended.rect(), half);
    return blended;
}
} // namespace

// Drops characters from the end until the head, the margin and the dots fit. With characters 6
// wide, the dots 6 in all, width 50 and margin 4, ten characters need 64, so n falls from 9 to 6,
// where 36 + 4 + 6 = 46 fits.
QString ShortenText(const QString& text, int width, int margin, const QFontMetrics& metrics)
{
    if (text.isEmpty() || metrics.horizontalAdvance(text) + margin <= width) {
        return text;
    }
    const int ellipsis = metrics.horizontalAdvance(kEllipsis);
    qsizetype n = text.size() - 1;
    for (; n > 1; --n) {
        if (text.at(n - 1).isHighSurrogate()) {
            continue; // never split a character in two
        }
        if (metrics.horizontalAdvance(text.left(n)) + margin + ellipsis <= width) {
            break;
        }
    }
    // The loop stops at a head of one without measuring it, so one is kept even when too wide. A
    // one-character text starts at n = 0 and is raised to 1; a leading surrogate pair is kept
    // whole with 2.
    if (n < 1 || (n == 1 && text.at(0).isHighSurrogate())) {
        n = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    }
    return text.left(n) + kEllipsis;
}

CRowDelegate::CRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// The reference points into m_cells, so use it before the next call, which may clear or grow the
// hash.
const CShapedLine& CRowDelegate::Cell(QPainter& painter, const CCellKey& key, const QRect& textRect,
                                      const QFontMetrics& metrics) const
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 0;
    if (!m_cellMetrics || !(*m_cellMetrics == metrics) || m_cellDpi != dpi || m_cellFont != painter.font() ||
        m_cells.size() >= kCellsKept) {
        m_cells.clear();
        m_cellMetrics = metrics;
        m_cellDpi = dpi;
        m_cellFont = painter.font();
    }
    auto it = m_cells.find(key);
    if (it == m_cells.end()) {
        // The margins match the insets of textRect in paint: a first column 60 wide leaves 60 - 20
        // - 4 = 36 for text, another column 200 wide leaves 200 - 12 = 188.
        const int width = key.first ? key.cell.width() - kLabelLeft : key.cell.width();
        const QString shown = ShortenText(key.text, width, key.first ? kLabelMargin : kColumnMargin, metrics);
        // A shortened text starts at the left, whatever the column's alignment.
        const Qt::Alignment align =
            key.first || shown.size() != key.text.size() ? Qt::AlignLeft : Qt::Alignment(key.alignment);
        it = m_cells.insert(key, CShapedLine(shown, painter.font(), painter.layoutDirection(), textRect.size(), align));
    }
    return *it;
}

QColor CRowDelegate::TextBackground() const
{
    return m_textBackground.isValid() ? m_textBackground : QApplication::palette().color(QPalette::Base);
}

QColor CRowDelegate::Background() const
{
    return QApplication::palette().color(QPalette::Base);
}

QColor CRowDelegate::RowFill(int row, bool selected) const
{
    if (selected) {
        return Highlight();
    }
    return m_shading && row % 2 == 0 ? kEvenRowFill : TextBackground();
}

void CRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QRect cell = option.rect;
    const bool selected = option.state & QStyle::State_Selected;
    const bool first = index.column() == 0;
    painter->save();

    QRect fill = cell;
    if (first) {
        // setLeft keeps the right edge, so in a column of 20 or less the width falls to zero or
        // below, hence the test before the fill.
        fill.setLeft(cell.left() + kLabelLeft);
        painter->fillRect(QRect(cell.left(), cell.top(), qMin(kLabelLeft, cell.width()), cell.height()), Background());
    }
    if (fill.width() > 0) {
        painter->fillRect(fill, RowFill(index.row(), selected));
    }

    if (first && cell.width() > kImageLeft + 1) {
        // A missing value converts to 0, which is a marker too; an index outside 0..7 gives a null
        // image and draws nothing.
        QPixmap image = CMarkerImages::Image(index.data(CHeadlineListModel::kImageRole).toInt());
        if (!image.isNull()) {
            if (selected) {
                image = BlendedWith(image, Highlight());
            }
            painter->setClipRect(cell);
            painter->drawPixmap(cell.left() + kImageLeft, cell.top() + (cell.height() - CMarkerImages::kSize) / 2,
                                image);
            painter->setClipping(false);
        }
    }

    const QString text = index.data(Qt::DisplayRole).toString();
    if (!text.isEmpty()) {
        painter->setFont(option.font);
        painter->setPen(selected ? HighlightedText() : option.palette.color(QPalette::Text));
        CCellKey key{text, cell.size(), first, 0};
        if (!first) {
            const QVariant column = index.model()->headerData(index.column(), Qt::Horizontal, Qt::TextAlignmentRole);
            key.alignment = column.toInt() & Qt::AlignHorizontal_Mask;
        }
        const QRect textRect = first ? fill.adjusted(2, 0, -2, 0) : cell.adjusted(6, 0, -6, 0);
        Cell(*painter, key, textRect, option.fontMetrics).Draw(*painter, textRect.topLeft());
    }
    painter->restore();
}
