#include "dialogs/AboutDlg.h"

#include "app/GuiServices.h"

CAboutDlg::CAboutDlg(CGuiServices&, QWidget* parent) : QDialog(parent) {}
