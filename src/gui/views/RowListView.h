#pragma once

#include "gui/views/RowListViewEx.h"

struct CGuiServices;

// The headline view. A press on a row's symbol, or Enter on a row, opens that row's own article in the web
// window.
class CRowListView final : public CRowListViewEx
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRowListView)
public:
    // Presses left of this x are on the symbol.
    static constexpr int kSymbolEdge = 65;

    CRowListView(CGuiServices& services, QWidget* parent = nullptr);
    ~CRowListView() override;
    // Makes this view's list the main headline list.
    void OnInitialUpdate();
    // Shows the row's article; false, and nothing opened, for a row without a link.
    bool OpenRowArticle(int row);

protected:
    bool PressReachesList(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    CGuiServices& m_services;
};
