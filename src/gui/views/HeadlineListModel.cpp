/*
 * Stores the rows of a report list and serves them to Qt views as a flat table. The append calls
 * meet in Append, which packs a row's texts and link into one byte string with an end offset per
 * cell; Cell and Link cut them out again, and data decodes a cell when a view asks for it. Below
 * the row bound a row is inserted at the end, while at the bound ReplaceOldest shifts the rows up
 * under an unchanged row count. Serials rise with each append and are not reused, so RowOfSerial
 * can find a row after others have gone.
 */
#include "gui/views/HeadlineListModel.h"

#include <algorithm>
#include <iterator>

#include "gui/platform/TextCodec.h"
#include "gui/views/MarkerImages.h"

CHeadlineListModel::CHeadlineListModel(std::vector<CListColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
}

int CHeadlineListModel::RowCount() const
{
    return static_cast<int>(m_rows.size());
}

void CHeadlineListModel::AppendRow(const CListRow& row)
{
    const std::string_view texts[] = {row.symbol, row.time, row.headline, row.source};
    Append(texts, std::size(texts), row.image, row.link);
}

void CHeadlineListModel::DeleteAll()
{
    // An empty list skips the reset, which would make attached views drop their state for nothing.
    if (m_rows.empty()) {
        return;
    }
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void CHeadlineListModel::AppendTexts(const std::vector<std::string>& texts, int image, const std::string& link)
{
    // The views point into texts, which is enough because Append copies the bytes before it
    // returns.
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    Append(views.data(), views.size(), image, link);
}

void CHeadlineListModel::Append(const std::string_view* texts, std::size_t given, int image, std::string_view link)
{
    CRow row;
    row.image = image;
    row.serial = m_nextSerial++;
    // The ends array has kMaxColumns places, so this bound also keeps the writes below inside it.
    const std::size_t count = std::min({given, m_columns.size(), kMaxColumns});
    std::size_t size = link.size();
    for (std::size_t i = 0; i < count; ++i) {
        size += texts[i].size();
    }
    row.bytes.reserve(size);
    for (std::size_t i = 0; i < count; ++i) {
        row.bytes += texts[i];
        // Ends are running totals: "AB", "10:15" and "Hi" give 2, 7 and 9, and the link starts at
        // 9.
        row.ends[i] = static_cast<std::uint32_t>(row.bytes.size());
    }
    row.cells = static_cast<std::uint32_t>(count);
    row.bytes += link;
    // SetMaxRows trims at once, so the count never passes the bound and replacing a single row is
    // enough here.
    if (m_maxRows > 0 && RowCount() >= m_maxRows) {
        ReplaceOldest(std::move(row));
        return;
    }
    const int at = RowCount();
    beginInsertRows(QModelIndex(), at, at);
    m_rows.push_back(std::move(row));
    endInsertRows();
}

void CHeadlineListModel::ReplaceOldest(CRow row)
{
    // Emitted while the oldest is still row 0, so that a view can move its selection and current
    // row off it.
    emit OldestLeavingInPlace();
    // Taken only after the signal, since its handlers may change which persistent indexes exist.
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& index : from) {
        // Row 0 maps to an invalid index, row 5 to row 4.
        to.append(index.row() == 0 ? QModelIndex() : createIndex(index.row() - 1, index.column()));
    }
    m_rows.pop_front();
    m_rows.push_back(std::move(row));
    changePersistentIndexList(from, to);
    emit dataChanged(index(0, 0), index(RowCount() - 1, columnCount() - 1));
}

std::string CHeadlineListModel::Cell(const CRow& row, std::size_t column)
{
    // Unfilled cells have end 0, so without this check the length would wrap around and the link's
    // bytes come back as text.
    if (column >= row.cells) {
        return {};
    }
    const std::uint32_t begin = column == 0 ? 0 : row.ends[column - 1];
    return row.bytes.substr(begin, row.ends[column] - begin);
}

void CHeadlineListModel::SetMaxRows(int maxRows)
{
    // A negative bound counts as 0, no bound.
    m_maxRows = std::max(0, maxRows);
    if (m_maxRows == 0 || RowCount() <= m_maxRows) {
        return;
    }
    // With 10 rows and a bound of 7 the excess is 3, and rows 0 to 2 go.
    const int excess = RowCount() - m_maxRows;
    beginRemoveRows(QModelIndex(), 0, excess - 1);
    m_rows.erase(m_rows.begin(), m_rows.begin() + excess);
    endRemoveRows();
}

std::string CHeadlineListModel::Text(int row, int column) const
{
    if (row < 0 || row >= RowCount() || column < 0) {
        return {};
    }
    return Cell(m_rows[static_cast<std::size_t>(row)], static_cast<std::size_t>(column));
}

int CHeadlineListModel::Image(int row) const
{
    return row >= 0 && row < RowCount() ? m_rows[static_cast<std::size_t>(row)].image : -1;
}

std::string CHeadlineListModel::Link(int row) const
{
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    const CRow& r = m_rows[static_cast<std::size_t>(row)];
    // The link has no offset of its own: it runs from the last cell's end, or from 0 in a row
    // without cells.
    return r.bytes.substr(r.cells == 0 ? 0 : r.ends[r.cells - 1]);
}

std::uint64_t CHeadlineListModel::Serial(int row) const
{
    // Serials start at 1, so 0 can stand for no such row.
    return row >= 0 && row < RowCount() ? m_rows[static_cast<std::size_t>(row)].serial : 0;
}

int CHeadlineListModel::RowOfSerial(std::uint64_t serial) const
{
    // Serials rise with the rows, so the rows are in order of them.
    auto it = std::lower_bound(m_rows.begin(), m_rows.end(), serial,
                               [](const CRow& row, std::uint64_t wanted) { return row.serial < wanted; });
    return it != m_rows.end() && it->serial == serial ? static_cast<int>(it - m_rows.begin()) : -1;
}

void CHeadlineListModel::DeleteRows(std::vector<int> rows)
{
    // Sorted and without repeats, {5, 2, 5} becomes {2, 5}; a repeat left in would delete the row
    // that moved into the gap.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // From the last, so the rows still to go keep their numbers.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        if (*it < 0 || *it >= RowCount()) {
            continue;
        }
        beginRemoveRows(QModelIndex(), *it, *it);
        m_rows.erase(m_rows.begin() + *it);
        endRemoveRows();
    }
}

int CHeadlineListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and cells in a table have no children.
    return parent.isValid() ? 0 : RowCount();
}

int CHeadlineListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CHeadlineListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return QVariant();
    }
    const CRow& row = m_rows[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<std::size_t>(index.column());
    switch (role) {
    case Qt::DisplayRole:
        // A list may have more columns than a row has cells; the rest show as empty text.
        return column < row.cells ? DecodeStoredText(Cell(row, column)) : QString();
    case Qt::DecorationRole:
        return index.column() == 0 ? QVariant(CMarkerImages::Icon(row.image)) : QVariant();
    case Qt::TextAlignmentRole: {
        // A report list shows its first column left-aligned whatever its heading says.
        const Qt::Alignment horizontal = index.column() == 0 ? Qt::AlignLeft : m_columns[column].alignment;
        return (horizontal | Qt::AlignVCenter).toInt();
    }
    case kImageRole:
        return row.image;
    default:
        return QVariant();
    }
}

QVariant CHeadlineListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return QVariant();
    }
    const CListColumn& column = m_columns[static_cast<std::size_t>(section)];
    switch (role) {
    case Qt::DisplayRole:
        return column.heading;
    case Qt::TextAlignmentRole:
        return (column.alignment | Qt::AlignVCenter).toInt();
    default:
        return QVariant();
    }
}

Qt::ItemFlags CHeadlineListModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
