#pragma once

#include <QDialog>

struct CGuiServices;

class CCustomListDlg : public QDialog
{
    Q_OBJECT
public:
    CCustomListDlg(CGuiServices& services, QWidget* parent = nullptr);
};
