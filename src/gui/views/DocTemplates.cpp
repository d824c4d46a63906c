#include "gui/views/DocTemplates.h"

#include <QIcon>

#include "gui/views/BrowseView.h"
#include "gui/views/HistoryView.h"
#include "gui/views/RowListView.h"
#include "gui/views/ViewIndustryList.h"
#include "gui/views/ViewSectorList.h"
#include "gui/views/ViewSecurityList.h"

std::vector<std::unique_ptr<CDocTemplate>> MakeDocTemplates()
{
    std::vector<std::unique_ptr<CDocTemplate>> templates;
    auto browseDoc = [](CDocTemplate& t) -> CDocument* { return new BrowseDoc(t); };
    auto add = [&templates](int id, const char* docString, CDocTemplate::DocumentFactory makeDocument,
                            CDocTemplate::ViewFactory makeView, CDocTemplate::InitialUpdate initialUpdate, bool ownMenu,
                            const QIcon& icon) {
        templates.push_back(std::make_unique<CDocTemplate>(id, docString, std::move(makeDocument), std::move(makeView),
                                                           std::move(initialUpdate), ownMenu, icon));
    };
    add(
        126, "\nWeb\nWeb\nWeb\nWeb\nWeb.Document\nWeb.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new BrowseView(s, p); },
        [](QWidget* view, CDocument& document) {
            auto* browser = static_cast<BrowseView*>(view);
            browser->SetDocument(&document);
            browser->OnInitialUpdate();
        },
        false, QIcon());
    add(
        128, "\nSector\nSector\nSector\nSector\nSector.Document\nSector.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new ViewSectorList(s, p); }, {}, false, QIcon());
    add(
        129, "\nIndustry\nIndustry\nIndustry\nIndustry\nIndustry.Document\nIndustry.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new ViewIndustryList(s, p); }, {}, false, QIcon());
    add(
        131, "\nSecurity\nSecurity\nSecurity\nSecurity\nSecurity.Document\nSecurity.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new ViewSecurityList(s, p); }, {}, false, QIcon());
    add(
        125, "\nTallyvane\nTallyvane\nTallyvane\nTallyvane\nTallyvane.Document\nTallyvane.Document",
        [](CDocTemplate& t) -> CDocument* { return new CZellickDoc(t); },
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new CRowListView(s, p); },
        [](QWidget* view, CDocument&) { static_cast<CRowListView*>(view)->OnInitialUpdate(); }, true,
        QIcon(":/res/icon125.png"));
    add(
        133, "\nHistory\n\nHistory\nHistory\nHistory.Document\nHistory.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new CHistoryView(s, p); },
        [](QWidget* view, CDocument&) { static_cast<CHistoryView*>(view)->Refresh(); }, false, QIcon());
    return templates;
}
