#include "views/RowListView.h"

#include "app/GuiServices.h"

CRowListView::CRowListView(CGuiServices&, QWidget* parent) : QTableView(parent) {}

void CRowListView::OnInitialUpdate() {}
