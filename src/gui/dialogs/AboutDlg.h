#pragma once

#include <QDialog>

struct CGuiServices;

class CAboutDlg : public QDialog
{
    Q_OBJECT
public:
    CAboutDlg(CGuiServices& services, QWidget* parent = nullptr);
};
