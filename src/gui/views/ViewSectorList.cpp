/*
 * Sets up a one-column directory list, filled from result column 1 of its query.
 */
#include "gui/views/ViewSectorList.h"

ViewSectorList::ViewSectorList(CGuiServices& services, QWidget* parent)
    : CDirectoryListView(services, {{"SECTOR", Qt::AlignLeft, 150}},
                         {Sql::kSectorsForList, {1}, {Sql::kSectorCapacity}}, parent)
{
    setObjectName("sectorList");
}
