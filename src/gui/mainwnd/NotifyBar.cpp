#include "mainwnd/NotifyBar.h"

#include "app/GuiServices.h"

CNotifyBar::CNotifyBar(CGuiServices&, QWidget* parent) : QWidget(parent) {}

IHeadlineList& CNotifyBar::List()
{
    static struct : IHeadlineList
    {
        int RowCount() const override { return 0; }
        void AppendRow(const CListRow&) override {}
        void DeleteAll() override {}
    } none;
    return none;
}
