#pragma once

#include <QTableView>

struct CGuiServices;

class ViewIndustryList : public QTableView
{
    Q_OBJECT
public:
    ViewIndustryList(CGuiServices& services, QWidget* parent = nullptr);
    // Reads the rows from the database.
    void Fill();
};
