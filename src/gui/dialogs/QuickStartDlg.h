#pragma once

#include <QDialog>

struct CGuiServices;

class CQuickStartDlg : public QDialog
{
    Q_OBJECT
public:
    CQuickStartDlg(CGuiServices& services, QWidget* parent = nullptr);
};
