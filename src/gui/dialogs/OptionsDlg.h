#pragma once

#include <QDialog>
#include <memory>

struct CGuiServices;
class IProfile;
namespace Ui {
class COptionsDlg;
}

inline constexpr const char* kArticlesSection = "Articles";
inline constexpr const char* kSystemBrowserValue = "SystemBrowser"; // "Open articles in the system browser"

// Whether articles go to the desktop's browser instead of the web window (which is then never loaded).
bool OpensArticlesInSystemBrowser(IProfile& profile);

// The start-up option "DB Selection Dialog" and "Open articles in the system browser", each stored on every
// click of its box (so Cancel keeps it), and "Start at login", the desktop's autostart entry, written or removed
// on every click as well.
class COptionsDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COptionsDlg)
public:
    COptionsDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~COptionsDlg() override;

private:
    CGuiServices& m_services;
    std::unique_ptr<Ui::COptionsDlg> m_ui;
};
