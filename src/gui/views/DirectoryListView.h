#pragma once

#include <vector>

#include "core/storage/Statements.h"
#include "gui/views/RowListViewEx.h"

struct CGuiServices;

// What the three directory views share: eight columns, rows read from one table, a single click that does not
// select (a double click does).
class CDirectoryListView : public CRowListViewEx
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CDirectoryListView)
public:
    struct CSource
    {
        CStatement statement;
        std::vector<int> columns;    // result columns, shown in list columns 0, 1, ...
        std::vector<int> capacities; // their bindings
    };

    // The named columns; the list has eight, the ones not named without heading and with width 0.
    CDirectoryListView(CGuiServices& services, std::vector<CListColumn> named, CSource source, QWidget* parent);

    // Shows the table's rows in the order the database gives them, markers cycling through the seven colours.
    void Fill();

protected:
    bool PressReachesList(QMouseEvent* event) override;

private:
    CGuiServices& m_services;
    CSource m_source;
};
