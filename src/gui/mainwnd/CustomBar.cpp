/*
 * Publishes the bar's own headline model as the shared custom list, and withdraws it while the
 * model still exists.
 */
#include "gui/mainwnd/CustomBar.h"

#include "gui/app/GuiServices.h"
#include "gui/views/HeadlineLists.h"

CCustomBar::CCustomBar(CGuiServices& services, QWidget* parent)
    : CHeadlineBar("CUSTOM LIST", "customList", parent), m_services(services)
{
    setObjectName("customBar");
    m_services.lists.SetCustom(&Model());
}

CCustomBar::~CCustomBar()
{
    m_services.lists.Withdraw(&Model());
}
