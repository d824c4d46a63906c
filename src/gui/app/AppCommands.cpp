/*
 * Runs the menu commands, nearly all of which open one modal dialog through the RunModal template.
 * Clearing the news is the exception: it asks a yes-or-no question and then works on the database
 * directly.
 */
#include "gui/app/AppCommands.h"

#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/CustomListDlg.h"
#include "gui/dialogs/HeadlineSourcesDlg.h"
#include "gui/dialogs/NewsSourceDlg.h"
#include "gui/dialogs/NotificationDlg.h"
#include "gui/dialogs/OptionsDlg.h"
#include "gui/dialogs/QuickStartDlg.h"

namespace AppCommands {

namespace {
// The dialog lives on the stack and exec() returns only once it is closed, so it is destroyed
// before the command ends. Its result is dropped, so a dialog has to apply its own changes.
// TDialog needs a constructor taking the services and the parent.
template <class TDialog> void RunModal(CGuiServices& services, QWidget* parent)
{
    TDialog dialog(services, parent);
    dialog.exec();
}
} // namespace

void OnAppAbout(CGuiServices& services, QWidget* parent)
{
    RunModal<CAboutDlg>(services, parent);
}

void OnQuickStart(CGuiServices& services, QWidget* parent)
{
    RunModal<CQuickStartDlg>(services, parent);
}

void OnNotification(CGuiServices& services, QWidget* parent)
{
    RunModal<CNotificationDlg>(services, parent);
}

void OnCustomList(CGuiServices& services, QWidget* parent)
{
    RunModal<CCustomListDlg>(services, parent);
}

void OnNewsSource(CGuiServices& services, QWidget* parent)
{
    RunModal<CNewsSourceDlg>(services, parent);
}

void OnHeadlineSources(CGuiServices& services, QWidget* parent)
{
    RunModal<CHeadlineSourcesDlg>(services, parent);
}

void OnOptions(CGuiServices& services, QWidget* parent)
{
    RunModal<COptionsDlg>(services, parent);
}

void OnClearOldNews(CGuiServices& services)
{
    // NEWS is the desk's: on a shared database every user's copy meets its headlines as new again.
    const char* question = services.db.Primary().OnServer()
                               ? "Delete all news headlines for everyone who shares this database?    "
                               : "Delete all news headlines?    ";
    // ClearNews runs only after a yes; any other answer leaves the database untouched.
    if (services.prompter.AskYesNo(question, EPromptIcon::Exclamation))
        ClearNews(services.db);
}

} // namespace AppCommands
