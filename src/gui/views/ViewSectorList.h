#pragma once

#include <QTableView>

struct CGuiServices;

class ViewSectorList : public QTableView
{
    Q_OBJECT
public:
    ViewSectorList(CGuiServices& services, QWidget* parent = nullptr);
    // Reads the rows from the database.
    void Fill();
};
