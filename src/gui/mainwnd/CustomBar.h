#pragma once

#include "core/ports/IHeadlineList.h"
#include "gui/mainwnd/HeadlineBar.h"

struct CGuiServices;

class CCustomBar : public CHeadlineBar
{
    Q_OBJECT
public:
    CCustomBar(CGuiServices& services, QWidget* parent = nullptr);
    ~CCustomBar() override;
    // The bar's list, as the headline job and the idle rule see it.
    IHeadlineList& List() { return Model(); }

private:
    CGuiServices& m_services;
};
