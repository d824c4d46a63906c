#pragma once

#include <QTableView>

struct CGuiServices;

class ViewSecurityList : public QTableView
{
    Q_OBJECT
public:
    ViewSecurityList(CGuiServices& services, QWidget* parent = nullptr);
    // Reads the rows from the database.
    void Fill();
};
