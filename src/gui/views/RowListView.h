#pragma once

#include "gui/views/RowListViewEx.h"

struct CGuiServices;

// The headline view. A press on a row's symbol opens the row's headline page in the web window.
class CRowListView : public CRowListViewEx
{
    Q_OBJECT
public:
    // Presses left of this x are on the symbol.
    static constexpr int kSymbolEdge = 65;

    CRowListView(CGuiServices& services, QWidget* parent = nullptr);
    ~CRowListView() override;
    // Makes this view's list the main headline list.
    void OnInitialUpdate();

protected:
    bool PressReachesList(QMouseEvent* event) override;

private:
    CGuiServices& m_services;
};
