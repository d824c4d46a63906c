/*
 * Builds the table of window kinds. Each entry pairs a document string with factories for the
 * document and the view, and optionally a first-update step that runs on the finished view. The
 * factories are only stored here; CDocTemplate calls them when a window is wanted.
 */
#include "gui/views/DocTemplates.h"

#include <QIcon>
#include <QLabel>
#include <QPointer>

#include "gui/app/GuiServices.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/HistoryView.h"
#include "gui/views/RowListView.h"
#include "gui/views/ViewIndustryList.h"
#include "gui/views/ViewSectorList.h"
#include "gui/views/ViewSecurityList.h"
#include "gui/views/WebModule.h"

std::vector<std::unique_ptr<CDocTemplate>> MakeDocTemplates()
{
    std::vector<std::unique_ptr<CDocTemplate>> templates;
    auto browseDoc = [](CDocTemplate& t) -> CDocument* { return new BrowseDoc(t); };
    auto add = [&templates](const char* docString, CDocTemplate::DocumentFactory makeDocument,
                            CDocTemplate::ViewFactory makeView, CDocTemplate::InitialUpdate initialUpdate, bool ownMenu,
                            const QIcon& icon) {
        templates.push_back(std::make_unique<CDocTemplate>(docString, std::move(makeDocument), std::move(makeView),
                                                           std::move(initialUpdate), ownMenu, icon));
    };
    // The leading newline leaves kWindowTitle empty, so "Web" is field 1, the name that
    // CreateDocument numbers.
    add(
        "\nWeb\nWeb\nWeb\nWeb\nWeb.Document\nWeb.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* {
            CWebViewHooks hooks;
            hooks.homePage = s.settings.homePage;
            hooks.decode = DecodeStoredText;
            // Holds the services by reference, so they must outlive the web view.
            hooks.refused = [&s](const std::string& url) {
                s.prompter.Message("Cannot open this address:\n" + url, EPromptIcon::Exclamation);
            };
            QString problem;
            if (QWidget* view = MakeWebView(hooks, p, &problem))
                return view;
            // A label stands in as the view, so the window still opens and shows the reason.
            return new QLabel("The web view could not be loaded: " + problem, p);
        },
        [](QWidget* view, CDocument& document) {
            // A cross-cast from QWidget to the interface; it gives null for the label made when
            // loading failed, which needs no update.
            auto* browser = dynamic_cast<IWebView*>(view);
            if (!browser)
                return;
            // The document may be deleted while the view still reports titles; the QPointer then
            // turns null and the title is dropped.
            browser->SetTitleSink([doc = QPointer<CDocument>(&document)](const QString& title) {
                if (doc)
                    doc->SetTitle(title);
            });
            // Runs after the sink is set, so titles reported during the first update reach the
            // document.
            browser->OnInitialUpdate();
        },
        false, QIcon());
    // The empty initial update is legal: InitialUpdateView tests for it before calling.
    add(
        "\nSector\nSector\nSector\nSector\nSector.Document\nSector.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new ViewSectorList(s, p); }, {}, false, QIcon());
    add(
        "\nIndustry\nIndustry\nIndustry\nIndustry\nIndustry.Document\nIndustry.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new ViewIndustryList(s, p); }, {}, false, QIcon());
    add(
        "\nSecurity\nSecurity\nSecurity\nSecurity\nSecurity.Document\nSecurity.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new ViewSecurityList(s, p); }, {}, false, QIcon());
    // The static_cast relies on this entry's own view factory, which returns nothing but a
    // CRowListView. The other entries pass a null icon, for which CChildFrame leaves the window
    // icon unset.
    add(
        "\nTallyvane\nTallyvane\nTallyvane\nTallyvane\nTallyvane.Document\nTallyvane.Document",
        [](CDocTemplate& t) -> CDocument* { return new CZellickDoc(t); },
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new CRowListView(s, p); },
        [](QWidget* view, CDocument&) { static_cast<CRowListView*>(view)->OnInitialUpdate(); }, true,
        QIcon(":/res/icon125.png"));
    // Field 2 is empty, so FileNewName returns an empty string for this kind while DocName is
    // still "History".
    add(
        "\nHistory\n\nHistory\nHistory\nHistory.Document\nHistory.Document", browseDoc,
        [](CGuiServices& s, QWidget* p) -> QWidget* { return new CHistoryView(s, p); },
        [](QWidget* view, CDocument&) { static_cast<CHistoryView*>(view)->Refresh(); }, false, QIcon());
    return templates;
}
