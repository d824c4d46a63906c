#include "gui/views/RowListView.h"

#include <QMouseEvent>

#include "gui/app/GuiServices.h"
#include "core/headlines/NewsValue.h"
#include "gui/views/HeadlineLists.h"

namespace {
// The bytes the lookup reads back of a row's symbol and headline.
constexpr std::size_t kSymbolRead = 7;
constexpr std::size_t kHeadlineRead = 255;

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
    m_services.lists.SetMain(&Model());
}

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
    const std::string symbol = Model().Text(index.row(), 0).substr(0, kSymbolRead);
    const std::string headline = Model().Text(index.row(), 2).substr(0, kHeadlineRead);
    const std::vector<std::string> urls =
        m_services.db.ReadTexts(Sql::kNewsLookup, {symbol, NewsValue(headline)}, 3, Sql::kUrlCapacity);
    if (urls.empty()) {
        return false;
    }
    m_services.openArticle(urls.front());
    return true;
}
