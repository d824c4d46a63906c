#include "dialogs/QuickStartDlg.h"

#include "app/GuiServices.h"

CQuickStartDlg::CQuickStartDlg(CGuiServices&, QWidget* parent) : QDialog(parent) {}
