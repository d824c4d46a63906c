#pragma once

#include "gui/mainwnd/HeadlineBar.h"
#include "core/ports/IHeadlineList.h"

struct CGuiServices;

class CNotifyBar : public CHeadlineBar
{
    Q_OBJECT
public:
    CNotifyBar(CGuiServices& services, QWidget* parent = nullptr);
    ~CNotifyBar() override;
    // The bar's list, as the headline job and the idle rule see it.
    IHeadlineList& List() { return Model(); }

private:
    CGuiServices& m_services;
};
