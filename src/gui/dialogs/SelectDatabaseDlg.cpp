/*
 * Settles which database path start-up uses and lets the user change it. ResolveDatabasePath
 * starts from the remembered path or the fallback, shows the dialog unless the option is off, and
 * writes to the profile only when a file was picked and OK pressed. The dialog keeps its path
 * solely in the edit field, with native separators on screen, and Path() converts them back.
 */
#include "gui/dialogs/SelectDatabaseDlg.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>

#include "core/ports/IProfile.h"
#include "ui_SelectDatabaseDlg.h"

std::function<QString(QWidget*, const QString&)> CSelectDatabaseDlg::s_chooseFile;

namespace {
QString ChooseExistingFile(QWidget* parent, const QString& current)
{
    // Starts in the folder of the path shown: for /data/a.dat the chooser opens in /data.
    QFileDialog chooser(parent, QStringLiteral("Select Database"), QFileInfo(current).absolutePath());
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setNameFilters({QStringLiteral("Database files (*.dat)"), QStringLiteral("All files (*)")});
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) {
        return QString();
    }
    return chooser.selectedFiles().front();
}

bool IsExistingFile(const std::string& path)
{
    return !path.empty() && QFileInfo(QString::fromStdString(path)).isFile();
}
} // namespace

CSelectDatabaseDlg::CSelectDatabaseDlg(const QString& path, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CSelectDatabaseDlg>())
{
    m_ui->setupUi(this);
    // Shown at start-up before the application has its icon.
    setWindowIcon(QIcon(":/res/icon122.png"));
    m_ui->pathEdit->setText(QDir::toNativeSeparators(path));
    m_ui->pathEdit->setToolTip(m_ui->pathEdit->text());
    connect(m_ui->selectButton, &QPushButton::clicked, this, &CSelectDatabaseDlg::OnSelect);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CSelectDatabaseDlg::accept);
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CSelectDatabaseDlg::~CSelectDatabaseDlg() = default;

QString CSelectDatabaseDlg::Path() const
{
    return QDir::fromNativeSeparators(m_ui->pathEdit->text());
}

void CSelectDatabaseDlg::OnSelect()
{
    const QString file = s_chooseFile ? s_chooseFile(this, Path()) : ChooseExistingFile(this, Path());
    // Only a file that is there: the program never makes a database.
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        return;
    }
    m_ui->pathEdit->setText(QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath()));
    m_ui->pathEdit->setToolTip(m_ui->pathEdit->text());
    // Set even when the file picked is the one already shown, so picking the fallback and pressing
    // OK stores it as the remembered path.
    m_chosen = true;
}

std::string ResolveDatabasePath(IProfile& profile, const std::string& besideExecutable, QWidget* parent)
{
    const std::string remembered = profile.GetString(kStartUpSection, kDbPathValue, "");
    // Only the remembered path is tested; besideExecutable is passed on as given, whether or not a
    // file is there.
    const std::string inUse = IsExistingFile(remembered) ? remembered : besideExecutable;
    if (profile.GetInt(kStartUpSection, kDbPathDialogValue, kDbPathDialogDefault) == 0) {
        return inUse;
    }
    CSelectDatabaseDlg dialog(QString::fromStdString(inUse), parent);
    // Cancel, and OK without a pick, leave the profile as it was. A remembered file that is
    // missing now is therefore used again once it is back.
    if (dialog.exec() != QDialog::Accepted || !dialog.Chosen()) {
        return inUse;
    }
    const std::string chosen = dialog.Path().toStdString();
    profile.SetString(kStartUpSection, kDbPathValue, chosen);
    return chosen;
}
