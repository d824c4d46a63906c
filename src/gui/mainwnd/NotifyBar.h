#pragma once

#include "core/ports/IHeadlineList.h"
#include "gui/mainwnd/HeadlineBar.h"

struct CGuiServices;

class CNotifyBar final : public CHeadlineBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNotifyBar)
public:
    CNotifyBar(CGuiServices& services, QWidget* parent = nullptr);
    ~CNotifyBar() override;
    // The bar's list, as the headline job and the idle rule see it.
    IHeadlineList& List() { return Model(); }
    // Removes the selected rows (Delete, or "Acknowledge" in the list's context menu).
    void AcknowledgeSelected();

private:
    CGuiServices& m_services;
};
