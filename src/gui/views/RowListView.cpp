/*
 * Sets the columns of the headline list and lets a press on the symbol, or Enter, open a row's
 * article through OpenRowArticle. OnInitialUpdate registers the model with m_services.lists. The
 * destructor withdraws it, so the services must outlive the view.
 */
#include "gui/views/RowListView.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "gui/app/GuiServices.h"
#include "gui/views/HeadlineLists.h"

namespace {
std::vector<CListColumn> HeadlineColumns()
{
    std::vector<CListColumn> columns{
        {"SYMBOL", Qt::AlignHCenter, 60},
        {"EST", Qt::AlignHCenter, 90},
        {"NEWS", Qt::AlignLeft, 670},
        {"SOURCE", Qt::AlignLeft, 200},
    };
    columns.resize(8);
    return columns;
}
} // namespace

CRowListView::CRowListView(CGuiServices& services, QWidget* parent)
    : CRowListViewEx(HeadlineColumns(), parent), m_services(services)
{
    setObjectName("headlineList");
}

CRowListView::~CRowListView()
{
    m_services.lists.Withdraw(&Model());
}

void CRowListView::OnInitialUpdate()
{
    Model().SetMaxRows(m_services.settings.mainListMaxRows);
    m_services.lists.SetMain(&Model());
}

// True passes the press on to the table's own handling; false swallows it. So a left press below
// the rows, or on the symbol of a row without a link, leaves the selection alone.
bool CRowListView::PressReachesList(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        return true;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return false;
    }
    if (point.x() >= kSymbolEdge) {
        return true;
    }
    return OpenRowArticle(index.row());
}

bool CRowListView::OpenRowArticle(int row)
{
    const std::string& link = Model().Link(row);
    if (link.empty()) {
        return false;
    }
    m_services.openArticle(link);
    return true;
}

void CRowListView::keyPressEvent(QKeyEvent* event)
{
    // Keypad Enter carries KeypadModifier, so that one is masked out; Ctrl+Enter still goes to the
    // base class.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && modifiers == Qt::NoModifier) {
        if (currentIndex().isValid()) {
            OpenRowArticle(currentIndex().row());
        }
        event->accept();
        return;
    }
    CRowListViewEx::keyPressEvent(event);
}
