#include "views/ViewIndustryList.h"

#include "app/GuiServices.h"

ViewIndustryList::ViewIndustryList(CGuiServices&, QWidget* parent) : QTableView(parent) {}

void ViewIndustryList::Fill() {}
