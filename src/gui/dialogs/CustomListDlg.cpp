#include "dialogs/CustomListDlg.h"

#include "app/GuiServices.h"

CCustomListDlg::CCustomListDlg(CGuiServices&, QWidget* parent) : QDialog(parent) {}
