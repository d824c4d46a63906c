#pragma once

#include <QDialog>

struct CGuiServices;

class CNotificationDlg : public QDialog
{
    Q_OBJECT
public:
    CNotificationDlg(CGuiServices& services, QWidget* parent = nullptr);
};
