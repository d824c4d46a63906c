#include "views/ViewSecurityList.h"

#include "app/GuiServices.h"

ViewSecurityList::ViewSecurityList(CGuiServices&, QWidget* parent) : QTableView(parent) {}

void ViewSecurityList::Fill() {}
