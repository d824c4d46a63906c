#pragma once

#include "core/ports/IHeadlineList.h"
#include "gui/mainwnd/HeadlineBar.h"

struct CGuiServices;

class CCustomBar final : public CHeadlineBar
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCustomBar)
public:
    CCustomBar(CGuiServices& services, QWidget* parent = nullptr);
    ~CCustomBar() override;
    // The bar's list, as the headline job and the idle rule see it.
    IHeadlineList& List() { return Model(); }

private:
    CGuiServices& m_services;
};
