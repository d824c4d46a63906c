#include "gui/views/RowListViewEx.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "gui/platform/TextCodec.h"
#include "gui/views/MarkerImages.h"
#include "gui/views/RowDelegate.h"

namespace {
constexpr int kListPointSize = 8;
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
    setModel(m_model.get());
    setItemDelegate(m_delegate);
    setSortingEnabled(false);
    SetUpReportTable(*this, m_model->Columns());
    m_refresh.setSingleShot(true);
    connect(&m_refresh, &QTimer::timeout, this, [this] { viewport()->setUpdatesEnabled(true); });
    connect(m_model.get(), &QAbstractItemModel::rowsAboutToBeInserted, this, &CRowListViewEx::HoldRepaintsToRefresh);
    connect(m_model.get(), &QAbstractItemModel::rowsAboutToBeRemoved, this, &CRowListViewEx::HoldRepaintsToRefresh);
    connect(m_model.get(), &QAbstractItemModel::modelAboutToBeReset, this, &CRowListViewEx::HoldRepaintsToRefresh);
}

void CRowListViewEx::HoldRepaintsToRefresh()
{
    if (m_refresh.isActive() || !isVisible() || !m_sincePaint.isValid()) {
        return;
    }
    const qreal hertz = screen() ? screen()->refreshRate() : 60.0;
    const qint64 frameMs = static_cast<qint64>(std::ceil(1000.0 / qBound<qreal>(24.0, hertz, 240.0)));
    const qint64 since = m_sincePaint.elapsed();
    if (since >= frameMs) {
        return;
    }
    // The rows only: updates asked for meanwhile are dropped; enabling them again repaints them all once.
    viewport()->setUpdatesEnabled(false);
    m_refresh.start(static_cast<int>(frameMs - since));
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
    m_sincePaint.start();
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
