#include "gui/views/RowListViewEx.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <algorithm>
#include <cmath>
#include <utility>

#include "gui/platform/TextCodec.h"
#include "gui/views/MarkerImages.h"
#include "gui/views/RowDelegate.h"

namespace {
constexpr int kListPointSize = 8;
constexpr qint64 kLatestRepaintMs = 100;
constexpr qint64 kPaintShare = 5; // painting takes at most one part in this many of the time
} // namespace

void SetUpReportTable(QTableView& view, const std::vector<CListColumn>& columns)
{
    // The column widths were made for the 8-point dialog font; in a larger one a five-letter symbol no
    // longer fits beside its marker.
    QFont font = view.font();
    font.setPointSize(kListPointSize);
    view.setFont(font);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    view.setShowGrid(false);
    view.setWordWrap(false);
    view.setCornerButtonEnabled(false);
    view.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view.setIconSize(QSize(CMarkerImages::kSize, CMarkerImages::kSize));
    // Tab leaves the list for the next control instead of moving from cell to cell.
    view.setTabKeyNavigation(false);

    QHeaderView* rows = view.verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(qMax(CMarkerImages::kSize + 1, view.fontMetrics().height() + 3));

    QHeaderView* header = view.horizontalHeader();
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(0);
    header->setSectionResizeMode(QHeaderView::Interactive);
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        header->resizeSection(i, columns[static_cast<std::size_t>(i)].width);
    }
}

QString RowsText(const CHeadlineListModel& model, const std::vector<int>& rows)
{
    QStringList lines;
    for (int row : rows) {
        QStringList cells;
        for (int column = 0; column < static_cast<int>(model.Columns().size()); ++column) {
            if (!model.Columns()[static_cast<std::size_t>(column)].heading.isEmpty()) {
                cells << DecodeStoredText(model.Text(row, column));
            }
        }
        cells << DecodeStoredText(model.Link(row));
        lines << cells.join('\t');
    }
    return lines.join('\n');
}

std::vector<int> SelectedRows(const QTableView& view)
{
    std::vector<int> rows;
    if (!view.selectionModel()) {
        return rows;
    }
    for (const QModelIndex& index : view.selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

CRowListViewEx::CRowListViewEx(std::vector<CListColumn> columns, QWidget* parent)
    : QTableView(parent), m_model(std::make_unique<CHeadlineListModel>(std::move(columns))),
      m_delegate(new CRowDelegate(this))
{
    // Before the selection model's own handling: a current row that leaves the top hands over to the next
    // one quietly, so the rows can still move up as they were drawn and the list stays where it is scrolled.
    connect(m_model.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) { RowsLeaving(first, last); });
    connect(m_model.get(), &CHeadlineListModel::OldestLeavingInPlace, this, &CRowListViewEx::OldestLeavingInPlace);
    setModel(m_model.get());
    setItemDelegate(m_delegate);
    setSortingEnabled(false);
    SetUpReportTable(*this, m_model->Columns());
    m_sinceGeometry.start();
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, &CRowListViewEx::ShowHeldRows);
    m_rest.setSingleShot(true);
    connect(&m_rest, &QTimer::timeout, viewport(), qOverload<>(&QWidget::update));
    connect(m_model.get(), &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int, int last) {
        m_otherChange = m_otherChange || last != m_model->RowCount() - 1;
    });
    const auto moved = [this] { m_otherChange = true; };
    connect(m_model.get(), &QAbstractItemModel::rowsMoved, this, moved);
    connect(m_model.get(), &QAbstractItemModel::modelReset, this, moved);
    connect(m_model.get(), &QAbstractItemModel::layoutChanged, this, moved);
    connect(m_model.get(), &QAbstractItemModel::columnsInserted, this, moved);
    connect(m_model.get(), &QAbstractItemModel::columnsRemoved, this, moved);
}

void CRowListViewEx::RowsLeaving(int first, int last)
{
    bool moved = first != 0;
    for (int row = first; row <= last && !moved && selectionModel(); ++row) {
        moved = selectionModel()->isRowSelected(row, QModelIndex());
    }
    const QModelIndex current = currentIndex();
    if (first == 0 && current.isValid() && current.row() <= last) {
        // As the list's own handover in single selection mode, the selection going with the current row, but
        // without scrolling to it. Where it goes is drawn when the rows move (ShowHeldRows).
        const QModelIndex next = m_model->index(last + 1, current.column());
        const bool selected = selectionModel()->isRowSelected(current.row(), QModelIndex());
        {
            const QSignalBlocker quiet(selectionModel());
            selectionModel()->setCurrentIndex(next, QItemSelectionModel::NoUpdate);
        }
        if (selected && next.isValid()) {
            selectionModel()->select(next, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        }
    }
    m_otherChange = m_otherChange || moved;
    m_removedAtTop += last - first + 1;
}

void CRowListViewEx::OldestLeavingInPlace()
{
    RowsLeaving(0, 0);
    // What the selection model does for a row removed.
    if (selectionModel()->isRowSelected(0, QModelIndex())) {
        selectionModel()->select(m_model->index(0, 0), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    m_movingUp = true;
    scheduleDelayedItemsLayout();
}

void CRowListViewEx::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles)
{
    if (!std::exchange(m_movingUp, false)) {
        QTableView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    // The rows are drawn as they move up (doItemsLayout), not all again.
    if (QAccessible::isActive()) {
        QAccessibleTableModelChangeEvent event(this, QAccessibleTableModelChangeEvent::DataChanged);
        event.setFirstRow(topLeft.row());
        event.setFirstColumn(topLeft.column());
        event.setLastRow(bottomRight.row());
        event.setLastColumn(bottomRight.column());
        QAccessible::updateAccessibility(&event);
    }
}

qint64 CRowListViewEx::FrameMs() const
{
    const qreal hertz = screen() ? screen()->refreshRate() : 60.0;
    return static_cast<qint64>(std::ceil(1000.0 / qBound<qreal>(24.0, hertz, 240.0)));
}

int CRowListViewEx::RepaintWait() const
{
    if (!isVisible() || !m_sincePaint.isValid()) {
        return 0;
    }
    const qint64 budgetMs = m_paintNs * kPaintShare / 1000000;
    const qint64 gapMs = qMin(kLatestRepaintMs, qMax(FrameMs(), budgetMs));
    return static_cast<int>(qMax<qint64>(0, gapMs - m_sincePaint.elapsed()));
}

void CRowListViewEx::ShowHeldRows()
{
    if (!viewport()->updatesEnabled()) {
        viewport()->setUpdatesEnabled(true); // repaints it all
        return;
    }
    if (std::exchange(m_geometryHeld, false)) {
        updateGeometries();
        m_sinceGeometry.start();
    }
    if (m_shift > 0) {
        const int rowHeight = verticalHeader()->defaultSectionSize();
        const int by = m_shift * rowHeight;
        const QRect all = viewport()->rect();
        // Shading goes by the row's number, so only an even shift leaves each row as it was drawn; an odd one
        // waits for the next rows while it may.
        const bool even = m_shift % 2 == 0;
        if (!even && m_shiftAge.elapsed() + FrameMs() < kLatestRepaintMs) {
            m_refresh.start(static_cast<int>(FrameMs()));
            return;
        }
        if (even && by < all.height()) {
            // Repaints asked for meanwhile are in where the rows now are: done first, they are drawn again.
            if (QWidget* top = window()) {
                QCoreApplication::sendPostedEvents(top, QEvent::UpdateRequest);
            }
            // The rows shown move up as they were drawn; the ones coming in below are drawn, and the current row
            // for its frame.
            viewport()->scroll(0, -by);
            m_held += QRect(0, all.height() - by, all.width(), by);
            m_held += m_spoiled;
            m_held += m_spoiled.translated(0, -by);
            if (currentIndex().isValid()) {
                m_held += RowRect(currentIndex().row());
            }
            m_rest.start(2 * kLatestRepaintMs);
        } else {
            m_held = all;
        }
        m_shift = 0;
        m_spoiled = QRegion();
    }
    viewport()->update(std::exchange(m_held, QRegion()));
}

void CRowListViewEx::doItemsLayout()
{
    const int rows = m_model->RowCount();
    const int laidOut = std::exchange(m_laidOutRows, rows);
    const int removed = std::exchange(m_removedAtTop, 0);
    const bool other = std::exchange(m_otherChange, false);
    const int scrolled = verticalScrollBar()->value();
    bool moved = other || laidOut < 0 || !isVisible();
    if (!moved) {
        // With no fewer rows the scroll bar keeps its place, and its range waits with the rows.
        m_geometryHeld = rows >= laidOut;
        if (!m_geometryHeld) {
            updateGeometries();
        }
        if (removed > 0) {
            // What the table's own layout does after rows went.
            if (verticalScrollMode() == ScrollPerItem) {
                verticalHeader()->setOffsetToSectionPosition(verticalScrollBar()->value());
            } else {
                verticalHeader()->setOffset(verticalScrollBar()->value());
            }
            verticalHeader()->setUpdatesEnabled(true);
        }
        moved = verticalScrollBar()->value() != scrolled;
    }
    if (moved) {
        m_geometryHeld = false;
        m_shift = 0;
        m_spoiled = QRegion();
        m_held = QRegion();
        const int wait = RepaintWait();
        if (wait == 0 && !m_refresh.isActive()) {
            QTableView::doItemsLayout();
            return;
        }
        // The layout's repaint of the whole list is dropped meanwhile; enabling updates again repaints it all.
        viewport()->setUpdatesEnabled(false);
        QTableView::doItemsLayout();
        if (!m_refresh.isActive()) {
            m_refresh.start(wait);
        }
        return;
    }
    // Rows that went from the top move the others up; rows appended at the end are new where they are.
    if (removed > 0) {
        m_held.translate(0, -removed * verticalHeader()->defaultSectionSize());
        if (m_shift == 0) {
            m_shiftAge.start();
        }
        m_shift += removed;
    }
    const int firstNew = qMax(0, laidOut - removed);
    if (firstNew < rows) {
        const int top = qMax(0, rowViewportPosition(firstNew));
        if (top < viewport()->height()) {
            m_held += QRect(0, top, viewport()->width(), viewport()->height() - top);
        }
    }
    if (m_held.isEmpty() && m_shift == 0 && !m_geometryHeld) {
        return;
    }
    int wait = RepaintWait();
    if (m_held.isEmpty() && m_shift == 0) {
        // Only the scroll bar changes, and a style's scroll bar is costly to draw: ten times a second will do.
        wait = static_cast<int>(qMax<qint64>(wait, kLatestRepaintMs - m_sinceGeometry.elapsed()));
    }
    if (!m_refresh.isActive()) {
        if (wait == 0) {
            ShowHeldRows();
        } else {
            m_refresh.start(wait);
        }
    }
}

CRowListViewEx::~CRowListViewEx()
{
    // The view lets go of the model before the model goes.
    setModel(nullptr);
}

void CRowListViewEx::SetTextBkColor(const QColor& colour)
{
    m_delegate->SetTextBackground(colour);
    viewport()->update();
}

QString CRowListViewEx::SelectedRowsText() const
{
    return RowsText(*m_model, SelectedRows(*this));
}

QRegion CRowListViewEx::visualRegionForSelection(const QItemSelection& selection) const
{
    QRegion region;
    const int width = viewport()->width();
    for (const QItemSelectionRange& range : selection) {
        const int top = rowViewportPosition(range.top());
        const int bottom = rowViewportPosition(range.bottom()) + rowHeight(range.bottom());
        if (bottom > 0 && top < viewport()->height()) {
            region += QRect(0, top, width, bottom - top);
        }
    }
    return region;
}

void CRowListViewEx::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    for (const QModelIndex& index : {previous, current}) {
        if (index.isValid()) {
            viewport()->update(QRect(0, rowViewportPosition(index.row()), viewport()->width(), rowHeight(index.row())));
        }
    }
}

QRect CRowListViewEx::RowRect(int row) const
{
    const int left = columnViewportPosition(0) + CRowDelegate::kLabelLeft;
    return QRect(left, rowViewportPosition(row), qMax(0, viewport()->width() - left), rowHeight(row));
}

void CRowListViewEx::paintEvent(QPaintEvent* event)
{
    if (m_shift > 0) {
        // Painted where the rows now are while the others still wait to move up.
        m_spoiled += event->region();
    }
    m_sincePaint.start();
    PaintRows(event);
    m_paintNs = m_sincePaint.nsecsElapsed();
}

void CRowListViewEx::PaintRows(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    const int rows = m_model->RowCount();
    if (rows == 0) {
        return;
    }
    QPainter painter(viewport());
    // Past the last column the cells end; the row's fill goes on to the window's edge.
    const int end = horizontalHeader()->length() - horizontalOffset();
    const int width = viewport()->width();
    const int firstRow = qMax(0, rowAt(event->rect().top()));
    int lastRow = rowAt(event->rect().bottom());
    if (lastRow < 0) {
        lastRow = rows - 1;
    }
    if (end < width) {
        for (int row = firstRow; row <= lastRow; ++row) {
            const bool selected = selectionModel() && selectionModel()->isRowSelected(row, QModelIndex());
            painter.fillRect(QRect(end, rowViewportPosition(row), width - end, rowHeight(row)),
                             m_delegate->RowFill(row, selected));
        }
    }
    const QModelIndex current = currentIndex();
    if (hasFocus() && current.isValid()) {
        // A dotted frame round the whole row, whether the focus came by mouse or keyboard (the style draws its
        // own only after a key).
        const bool selected = selectionModel()->isRowSelected(current.row(), QModelIndex());
        const QColor fill = m_delegate->RowFill(current.row(), selected);
        QPen pen(fill.lightness() < 128 ? Qt::white : Qt::black, 0, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(RowRect(current.row()).adjusted(0, 0, -1, -1));
    }
}

void CRowListViewEx::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    viewport()->update();
}

void CRowListViewEx::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    viewport()->update();
}

bool CRowListViewEx::PressReachesList(QMouseEvent*)
{
    return true;
}

void CRowListViewEx::mousePressEvent(QMouseEvent* event)
{
    m_pressReached = PressReachesList(event);
    if (m_pressReached) {
        QTableView::mousePressEvent(event);
    } else {
        event->accept();
    }
}

void CRowListViewEx::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressReached && event->buttons() != Qt::NoButton) {
        event->accept();
        return;
    }
    QTableView::mouseMoveEvent(event);
}

void CRowListViewEx::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressReached) {
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void CRowListViewEx::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click gets the list's own handling of a press, which selects the row under it.
    m_pressReached = true;
    QTableView::mousePressEvent(event);
    QTableView::mouseDoubleClickEvent(event);
}
