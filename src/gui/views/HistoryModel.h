#pragma once

#include <QAbstractTableModel>
#include <map>
#include <vector>

#include "core/storage/History.h"

// The History rows a filter finds, newest first, read from the database a page at a time as the view scrolls
// to them, so that a million rows cost what the shown page costs.
class CHistoryModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHistoryModel)
public:
    enum EColumn
    {
        kSymbol,
        kPublished,
        kHeadline,
        kProvider,
        kSource,
        kAlert,
        kColumnCount
    };
    static constexpr int kPageRows = 200;

    explicit CHistoryModel(CHistoryReader& reader, QObject* parent = nullptr);

    void SetFilter(const CHistoryFilter& filter);
    const CHistoryFilter& Filter() const { return m_filter; }
    // Null past the end.
    const CHistoryEntry* Entry(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    static constexpr std::size_t kPagesKept = 16;

    CHistoryReader& m_reader;
    CHistoryFilter m_filter;
    int m_count = 0;
    // Pages by their first row; the farthest from the last one read goes when too many are kept.
    mutable std::map<int, std::vector<CHistoryEntry>> m_pages;
};
