#include "dialogs/NewsSourceDlg.h"

#include "app/GuiServices.h"

CNewsSourceDlg::CNewsSourceDlg(CGuiServices&, QWidget* parent) : QDialog(parent) {}
