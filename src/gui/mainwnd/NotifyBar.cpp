#include "gui/mainwnd/NotifyBar.h"

#include "gui/app/GuiServices.h"
#include "gui/views/HeadlineLists.h"

CNotifyBar::CNotifyBar(CGuiServices& services, QWidget* parent)
    : CHeadlineBar("NOTIFICATIONS", "notifyList", parent), m_services(services)
{
    setObjectName("notifyBar");
    m_services.lists.SetNotify(&Model());
}

CNotifyBar::~CNotifyBar()
{
    m_services.lists.Withdraw(&Model());
}
