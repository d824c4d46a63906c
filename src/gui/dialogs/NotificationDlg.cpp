#include "dialogs/NotificationDlg.h"

#include "app/GuiServices.h"

CNotificationDlg::CNotificationDlg(CGuiServices&, QWidget* parent) : QDialog(parent) {}
