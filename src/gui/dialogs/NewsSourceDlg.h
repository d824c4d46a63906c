#pragma once

#include <QDialog>

struct CGuiServices;

class CNewsSourceDlg : public QDialog
{
    Q_OBJECT
public:
    CNewsSourceDlg(CGuiServices& services, QWidget* parent = nullptr);
};
