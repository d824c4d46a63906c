/*
 * Fills the about box from the generated form, fixes its size and sorts close requests by where
 * they come from. A close from the window system is ignored, while one from the program goes on to
 * QDialog.
 */
#include "gui/dialogs/AboutDlg.h"

#include <QCloseEvent>
#include <QPainter>

#include "core/Version.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/views/Background.h"
#include "ui_AboutDlg.h"

CAboutDlg::CAboutDlg(CGuiServices& services, QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::CAboutDlg>())
{
    // Must run before the pictures below are loaded, since their ":/res" paths exist only once the
    // resources are registered.
    InitDialogResources();
    m_ui->setupUi(this);
    m_ui->versionLabel->setText("Tallyvane v" TALLYVANE_VERSION);
    // Caption and system menu, but no working close box.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint);
    setWindowIcon(QIcon(":/res/icon122.png"));

    const QPixmap picture(":/res/about.png");
    m_ui->pictureLabel->setPixmap(picture);
    // The frame takes space on both sides: a width of 1 makes the label 2 pixels larger than the
    // picture each way, so nothing is cut off.
    const int frame = 2 * m_ui->pictureLabel->frameWidth();
    m_ui->pictureLabel->setFixedSize(picture.size() + QSize(frame, frame));

    CLinkLabel* link = m_ui->linkLabel;
    link->Attach();
    link->SetLinkTarget(QString::fromStdString("mailto:" + services.settings.supportAddress));
    link->SetUnderlineMode(CLinkLabel::kUnderlineAlways);
    link->SetPrompter(&services.prompter);

    connect(m_ui->okButton, &QPushButton::clicked, this, &CAboutDlg::accept);
    // Comes last, when the picture and version text already count towards the minimum size.
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CAboutDlg::~CAboutDlg() = default;

// The window manager's close does nothing, as the disabled close box would; OK and Escape still close.
void CAboutDlg::closeEvent(QCloseEvent* event)
{
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void CAboutDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}
