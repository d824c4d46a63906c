#include "mainwnd/CustomBar.h"

#include "app/GuiServices.h"

CCustomBar::CCustomBar(CGuiServices&, QWidget* parent) : QWidget(parent) {}

IHeadlineList& CCustomBar::List()
{
    static struct : IHeadlineList
    {
        int RowCount() const override { return 0; }
        void AppendRow(const CListRow&) override {}
        void DeleteAll() override {}
    } none;
    return none;
}
