#include "dialogs/OptionsDlg.h"

#include "app/GuiServices.h"

COptionsDlg::COptionsDlg(CGuiServices&, QWidget* parent) : QDialog(parent) {}
