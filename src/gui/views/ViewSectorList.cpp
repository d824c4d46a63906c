#include "views/ViewSectorList.h"

#include "app/GuiServices.h"

ViewSectorList::ViewSectorList(CGuiServices&, QWidget* parent) : QTableView(parent) {}

void ViewSectorList::Fill() {}
