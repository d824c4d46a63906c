/*
 * Streams one table's rows from the database straight into the list model, and holds back
 * left-button presses from the list.
 */
#include "gui/views/DirectoryListView.h"

#include <QMouseEvent>

#include "gui/app/GuiServices.h"
#include "gui/views/MarkerImages.h"

namespace {
constexpr std::size_t kDirectoryColumns = 8;

std::vector<CListColumn> EightColumns(std::vector<CListColumn> named)
{
    // Pads with default columns, which have no heading and width 0.
    named.resize(kDirectoryColumns);
    return named;
}
} // namespace

CDirectoryListView::CDirectoryListView(CGuiServices& services, std::vector<CListColumn> named, CSource source,
                                       QWidget* parent)
    : CRowListViewEx(EightColumns(std::move(named)), parent), m_services(services), m_source(std::move(source))
{
}

void CDirectoryListView::Fill()
{
    // Straight from the result into the list: a directory of tens of thousands of rows is never held twice.
    Model().DeleteAll();
    int image = 0;
    m_services.db.ForEachRow(m_source.statement, {}, m_source.columns, m_source.capacities,
                             [this, &image](const std::vector<std::string>& row) {
                                 // Texts arrive in the order of m_source.columns, so the first
                                 // result column named there fills list column 0.
                                 Model().AppendTexts(row, image);
                                 // With seven colours the markers run 0 to 6 and the eighth row
                                 // starts again at 0.
                                 image = (image + 1) % CMarkerImages::kColours;
                             });
}

bool CDirectoryListView::PressReachesList(QMouseEvent* event)
{
    return event->button() != Qt::LeftButton;
}
