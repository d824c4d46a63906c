/*
 * Sets up a four-column directory list. The headings, the result columns 1 to 4 and the capacities
 * are parallel lists, so a column added, dropped or moved must change in all three at once.
 */
#include "gui/views/ViewSecurityList.h"

ViewSecurityList::ViewSecurityList(CGuiServices& services, QWidget* parent)
    : CDirectoryListView(services,
                         {{"SECTOR", Qt::AlignLeft, 125},
                          {"INDUSTRY", Qt::AlignLeft, 200},
                          {"COMPANY", Qt::AlignLeft, 200},
                          {"SECURITY", Qt::AlignLeft, 100}},
                         {Sql::kSecuritiesForList,
                          {1, 2, 3, 4},
                          {Sql::kSectorCapacity, Sql::kIndustryCapacity, Sql::kNameCapacity, Sql::kSymbolCapacity}},
                         parent)
{
    setObjectName("securityList");
}
