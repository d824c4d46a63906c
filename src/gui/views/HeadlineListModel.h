#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "core/ports/IHeadlineList.h"

struct CListColumn
{
    QString heading;
    Qt::Alignment alignment = Qt::AlignLeft; // Qt::AlignLeft, Qt::AlignHCenter or Qt::AlignRight
    int width = 0;                           // pixels; 0 for the columns that are never filled
};

// The rows of one report list. Rows are appended at the end and deleted all at once or a few chosen ones
// (a bar's acknowledged alerts), never sorted; at the bound the oldest leaves in place (OldestLeavingInPlace).
// Each row keeps its texts as the bytes it was given, in one string, and a marker image index (CMarkerImages); the
// shown text is decoded when asked for, since a list may hold a whole directory and only a screenful is ever shown.
class CHeadlineListModel final : public QAbstractTableModel, public IHeadlineList
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHeadlineListModel)
public:
    // The marker image index of a row, on any of its cells.
    static constexpr int kImageRole = Qt::UserRole + 1;
    // Columns past this many are never filled.
    static constexpr std::size_t kMaxColumns = 8;

    explicit CHeadlineListModel(std::vector<CListColumn> columns, QObject* parent = nullptr);

    // IHeadlineList: symbol, time, headline and source go to columns 0 to 3, as far as the list has them.
    int RowCount() const override;
    void AppendRow(const CListRow& row) override;
    void DeleteAll() override;

    // Appends a row whose column i shows texts[i]; texts beyond the last column are dropped.
    void AppendTexts(const std::vector<std::string>& texts, int image, const std::string& link = {});
    // The bytes of one cell; empty for a cell never filled.
    std::string Text(int row, int column) const;
    int Image(int row) const;
    // The row's own article address; empty for a row without one.
    std::string Link(int row) const;
    const std::vector<CListColumn>& Columns() const { return m_columns; }
    // A number of its own for each row ever appended, so a row can be found again after others went.
    std::uint64_t Serial(int row) const;
    int RowOfSerial(std::uint64_t serial) const; // -1 when the row is gone
    // Deletes the given rows (any order, repeats ignored).
    void DeleteRows(std::vector<int> rows);
    // The most rows kept: past it each new row makes the oldest leave (0: no bound).
    void SetMaxRows(int maxRows);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

signals:
    // Before a row appended at the bound takes the place of the oldest. The rows are not removed and inserted, since
    // a view's header walks all its rows on each removal: they move up a row in place, every row's data changes
    // (dataChanged follows, over the whole list) and the persistent indexes move with their rows as a removal of the
    // top row would move them, those of the oldest becoming invalid. A view takes care of the selection and the
    // current row on the oldest, as the selection model does for a removal.
    void OldestLeavingInPlace();

private:
    void Append(const std::string_view* texts, std::size_t given, int image, std::string_view link);
    struct CRow
    {
        std::string bytes;                             // the cells one after another, then the link
        std::array<std::uint32_t, kMaxColumns> ends{}; // where each cell's bytes end; cells not given end at 0
        std::uint32_t cells = 0;
        int image = 0;
        std::uint64_t serial = 0;
    };
    static std::string Cell(const CRow& row, std::size_t column);
    void ReplaceOldest(CRow row);

    std::vector<CListColumn> m_columns;
    std::deque<CRow> m_rows;
    int m_maxRows = 0;
    std::uint64_t m_nextSerial = 1;
};
