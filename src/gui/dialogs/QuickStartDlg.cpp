/*
 * Shows a link to the quick start page and a box that sets whether the guide stays hidden. The
 * link's host comes from the settings; the box is loaded from the profile at opening and written
 * back by accept.
 */
#include "gui/dialogs/QuickStartDlg.h"

#include <QPainter>

#include "gui/app/GuiServices.h"
#include "gui/views/Background.h"
#include "ui_QuickStartDlg.h"

namespace {
const char* const kSection = "QuickStart";
const char* const kHide = "Hide";
} // namespace

CQuickStartDlg::CQuickStartDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::CQuickStartDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    CLinkLabel* link = m_ui->linkLabel;
    link->Attach();
    link->SetLinkTarget(QString::fromStdString("http://" + services.settings.webHost + "/tallyvane/quickstart.htm"));
    link->SetUnderlineMode(CLinkLabel::kUnderlineAlways);
    link->SetPrompter(&services.prompter);

    // Exactly 1 ticks the box; a missing value or another number leaves it clear.
    m_ui->hideCheck->setChecked(m_services.profile.GetInt(kSection, kHide, 0) == 1);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CQuickStartDlg::accept);
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CQuickStartDlg::~CQuickStartDlg() = default;

void CQuickStartDlg::accept()
{
    // A cleared box writes 0 instead of leaving the value alone, so it undoes an earlier 1.
    m_services.profile.SetInt(kSection, kHide, m_ui->hideCheck->isChecked() ? 1 : 0);
    QDialog::accept();
}

void CQuickStartDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}
