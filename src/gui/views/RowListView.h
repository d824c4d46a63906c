#pragma once

#include <QTableView>

struct CGuiServices;

class CRowListView : public QTableView
{
    Q_OBJECT
public:
    CRowListView(CGuiServices& services, QWidget* parent = nullptr);
    // Makes this view's list the main headline list.
    void OnInitialUpdate();
};
