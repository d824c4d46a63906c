/*
 * Sets up a two-column directory list: result columns 1 and 2 of the query fill the headings in
 * order, each with its own capacity.
 */
#include "gui/views/ViewIndustryList.h"

ViewIndustryList::ViewIndustryList(CGuiServices& services, QWidget* parent)
    : CDirectoryListView(services, {{"SECTOR", Qt::AlignLeft, 150}, {"INDUSTRY", Qt::AlignLeft, 250}},
                         {Sql::kIndustriesForList, {1, 2}, {Sql::kSectorCapacity, Sql::kIndustryCapacity}}, parent)
{
    setObjectName("industryList");
}
