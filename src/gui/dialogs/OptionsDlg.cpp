/*
 * Loads three switches into check boxes and ties each box to a handler that saves the click. Two
 * of them live in the profile as 1 or 0. The third has no copy there: its state is asked of the
 * desktop's autostart entry, both at opening and after each change.
 */
#include "gui/dialogs/OptionsDlg.h"

#include <QCoreApplication>

#include "gui/app/GuiServices.h"
#include "gui/dialogs/SelectDatabaseDlg.h"
#include "gui/platform/Autostart.h"
#include "ui_OptionsDlg.h"

// A missing value reads as 0, so articles stay in the web window until the option is set.
bool OpensArticlesInSystemBrowser(IProfile& profile)
{
    return profile.GetInt(kArticlesSection, kSystemBrowserValue, 0) != 0;
}

COptionsDlg::COptionsDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::COptionsDlg>())
{
    m_ui->setupUi(this);

    m_ui->dbSelectionCheck->setChecked(
        m_services.profile.GetInt(kStartUpSection, kDbPathDialogValue, kDbPathDialogDefault) != 0);
    // The clicked signal comes from the user and not from setChecked, so filling the boxes here
    // stores nothing, and the login box can be reset inside its own handler without calling that
    // handler again.
    connect(m_ui->dbSelectionCheck, &QCheckBox::clicked, this,
            [this](bool checked) { m_services.profile.SetInt(kStartUpSection, kDbPathDialogValue, checked ? 1 : 0); });
    m_ui->systemBrowserCheck->setChecked(OpensArticlesInSystemBrowser(m_services.profile));
    connect(m_ui->systemBrowserCheck, &QCheckBox::clicked, this, [this](bool checked) {
        m_services.profile.SetInt(kArticlesSection, kSystemBrowserValue, checked ? 1 : 0);
    });
    // Also at once; a file that cannot be written leaves the box as the file is.
    m_ui->startAtLoginCheck->setChecked(IsAutostartOn());
    connect(m_ui->startAtLoginCheck, &QCheckBox::clicked, this, [this](bool checked) {
        SetAutostart(checked, QCoreApplication::applicationFilePath());
        m_ui->startAtLoginCheck->setChecked(IsAutostartOn());
    });
    connect(m_ui->okButton, &QPushButton::clicked, this, &COptionsDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &COptionsDlg::reject);
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

COptionsDlg::~COptionsDlg() = default;
