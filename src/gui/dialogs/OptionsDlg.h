#pragma once

#include <QDialog>

struct CGuiServices;

class COptionsDlg : public QDialog
{
    Q_OBJECT
public:
    COptionsDlg(CGuiServices& services, QWidget* parent = nullptr);
};
