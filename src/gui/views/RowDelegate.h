#pragma once

#include <QColor>
#include <QFontMetrics>
#include <QHash>
#include <QStyledItemDelegate>
#include <optional>

#include "gui/views/ShapedLine.h"

// The text for a column width with a margin: unchanged when it fits, else the longest head of it that fits
// with "..." after it; never shorter than the first character and "...".
QString ShortenText(const QString& text, int width, int margin, const QFontMetrics& metrics);

// Draws the cells of the report lists: alternate rows shaded, a selected row in the highlight colour from the
// right of its marker image on, the marker image at the left of the first column, texts shortened to fit.
class CRowDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRowDelegate)
public:
    static constexpr int kLabelMargin = 4;   // shortening margin of the first column
    static constexpr int kColumnMargin = 12; // and of the others
    static constexpr int kImageLeft = 2;     // the marker image's left edge in the first column
    static constexpr int kLabelLeft = 20;    // where the first column's highlight and text begin
    static inline const QColor kEvenRowFill{232, 232, 232};

    explicit CRowDelegate(QObject* parent = nullptr);

    // Fill of the odd rows; the window colour unless set.
    void SetTextBackground(const QColor& colour) { m_textBackground = colour; }
    QColor TextBackground() const;
    // Fill behind the marker image: the window colour.
    QColor Background() const;

    // Off for the plain lists of the bars: every row has the text background.
    void SetShading(bool on) { m_shading = on; }

    // Rows 0, 2, 4... light grey, rows 1, 3, 5... the text background, a selected row the highlight colour.
    QColor RowFill(int row, bool selected) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override { return nullptr; }

private:
    struct CCellKey
    {
        QString text;
        QSize cell;
        bool first = false;
        int alignment = 0; // the column's
        bool operator==(const CCellKey& other) const
        {
            return text == other.text && cell == other.cell && first == other.first && alignment == other.alignment;
        }
        friend size_t qHash(const CCellKey& key, size_t seed = 0)
        {
            return qHashMulti(seed, key.text, key.cell.width(), key.cell.height(), key.first, key.alignment);
        }
    };

    // A list repainted for every new row would spend its time measuring texts to shorten them and shaping
    // them, so each cell's text keeps what it became, for the font it was drawn in.
    const CShapedLine& Cell(QPainter& painter, const CCellKey& key, const QRect& textRect,
                            const QFontMetrics& metrics) const;

    QColor m_textBackground; // invalid: the palette's
    bool m_shading = true;
    mutable std::optional<QFontMetrics> m_cellMetrics;
    mutable QFont m_cellFont;
    mutable int m_cellDpi = 0;
    mutable QHash<CCellKey, CShapedLine> m_cells;
};
