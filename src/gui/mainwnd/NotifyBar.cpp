/*
 * Keeps one headline list registered with the shared lists from the bar's construction to its
 * destruction. The Delete key and the context menu both trigger one action, which removes the
 * selected rows.
 */
#include "gui/mainwnd/NotifyBar.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

#include "gui/app/GuiServices.h"
#include "gui/views/HeadlineLists.h"

CNotifyBar::CNotifyBar(CGuiServices& services, QWidget* parent)
    : CHeadlineBar("NOTIFICATIONS", "notifyList", parent), m_services(services)
{
    setObjectName("notifyBar");
    m_services.lists.SetNotify(&Model());

    // One alert at a time can be put away; the repeated sound ends with the last row, as with Clear List.
    QTableView* list = ListView();
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* acknowledge = new QAction("Acknowledge", list);
    acknowledge->setObjectName("acknowledgeAction");
    acknowledge->setShortcut(QKeySequence::Delete);
    // Delete acts only while the list itself has the focus, so the key keeps its meaning elsewhere
    // in the window.
    acknowledge->setShortcutContext(Qt::WidgetShortcut);
    list->addAction(acknowledge);
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(acknowledge, &QAction::triggered, this, &CNotifyBar::AcknowledgeSelected);
}

CNotifyBar::~CNotifyBar()
{
    // The base class is still whole here, so Model() gives the same list that SetNotify received.
    m_services.lists.Withdraw(&Model());
}

void CNotifyBar::AcknowledgeSelected()
{
    // Row numbers are gathered before anything is deleted, because each removal would shift the
    // rows below it.
    std::vector<int> rows;
    for (const QModelIndex& index : ListView()->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    Model().DeleteRows(std::move(rows));
}
