/*
 * Presents filtered history rows as a table without loading them all. SetFilter fetches only the
 * count; data asks Entry for a row, and Entry reads the page around it unless it is already kept.
 */
#include "gui/views/HistoryModel.h"

#include <QDateTime>
#include <cstdlib>

#include "gui/platform/TextCodec.h"
#include "gui/views/HeadlineListModel.h"

CHistoryModel::CHistoryModel(CHistoryReader& reader, QObject* parent) : QAbstractTableModel(parent), m_reader(reader)
{
    // Counts the rows at once, so the reader must be usable when the model is made.
    SetFilter({});
}

void CHistoryModel::SetFilter(const CHistoryFilter& filter)
{
    beginResetModel();
    m_filter = filter;
    // Kept pages belong to the old filter, and pointers that Entry returned into them end here.
    m_pages.clear();
    m_count = m_reader.Count(filter);
    endResetModel();
}

const CHistoryEntry* CHistoryModel::Entry(int row) const
{
    if (row < 0 || row >= m_count) {
        return nullptr;
    }
    // Rounds down to the start of the page: row 437 gives 437 - 37 = 400.
    const int first = row - row % kPageRows;
    auto page = m_pages.find(first);
    if (page == m_pages.end()) {
        if (m_pages.size() >= kPagesKept) {
            // Distance is measured between first rows: with pages 0 to 3000 kept, asking for row
            // 3200 drops page 0. Pointers into the dropped page become invalid, so callers should
            // not hold an entry across further calls.
            auto farthest = std::max_element(m_pages.begin(), m_pages.end(), [first](const auto& a, const auto& b) {
                return std::abs(a.first - first) < std::abs(b.first - first);
            });
            m_pages.erase(farthest);
        }
        page = m_pages.emplace(first, m_reader.Page(m_filter, first, kPageRows)).first;
    }
    const std::size_t at = static_cast<std::size_t>(row - first);
    // A page can come back shorter than the count promised; the missing rows then read as null.
    return at < page->second.size() ? &page->second[at] : nullptr;
}

int CHistoryModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_count;
}

int CHistoryModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant CHistoryModel::data(const QModelIndex& index, int role) const
{
    // Other roles are turned away before Entry, so asking for a font or colour never causes a
    // database read.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) {
        return {};
    }
    const CHistoryEntry* entry = Entry(index.row());
    if (!entry) {
        return {};
    }
    switch (index.column()) {
    case kSymbol:
        return DecodeStoredText(entry->symbol);
    case kPublished:
        // Text that does not parse as a date leaves the cell empty.
        return QDateTime::fromString(QString::fromStdString(entry->publishedUtc), Qt::ISODate)
            .toLocalTime()
            .toString("yyyy-MM-dd hh:mm");
    case kHeadline:
        return DecodeStoredText(entry->headline);
    case kProvider:
        return DecodeStoredText(entry->provider);
    case kSource:
        return DecodeStoredText(entry->source);
    case kAlert:
        return entry->alerted ? DecodeStoredText(entry->alertPhrase) : QString();
    default:
        return {};
    }
}

QVariant CHistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The titles must stay in the order of EColumn, because the section number is the index.
    static const char* const kTitles[kColumnCount] = {"Symbol", "Published", "Headline", "Provider", "Source", "Alert"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) {
        return {};
    }
    return QString(kTitles[section]);
}
