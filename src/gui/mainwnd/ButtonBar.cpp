#include "gui/mainwnd/ButtonBar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>

#include "core/app/JobCodes.h"
#include "core/directory/DirectoryImport.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/mainwnd/DialogUnits.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "gui/views/HeadlineListModel.h"

namespace {
// With a check, a count of 0 or less shows the refusal with its icon instead of posting the message.
struct CBarButton
{
    const char* name;
    const char* text;
    int x;
    int width;
    int message;
    const CStatement* check;
    const char* refusal;
    EPromptIcon icon;
    const char* tip;
};

const CBarButton kButtons[] = {
    {"sectorButton", "&Sector", 3, 27, kMsgStartSectorDir, nullptr, "", EPromptIcon::None,
     "Gather the market's sectors from the site"},
    {"viewSectorsButton", "View", 30, 19, kMsgViewSectors, &Sql::kSectorsCount,
     "No sectors to view. Click on the Sector Button to gather sectors first.   ", EPromptIcon::Exclamation,
     "Open the list of sectors"},
    {"industryButton", "&Industry", 55, 33, kMsgStartIndustryDir, &Sql::kSectorsCount,
     "Click on the Sector Button first.  ", EPromptIcon::Stop, "Gather the industries of every sector"},
    {"viewIndustriesButton", "View", 88, 19, kMsgViewIndustries, &Sql::kIndustriesCount,
     "No industries to view. Click on the Industry Button to gather industries first.   ", EPromptIcon::Exclamation,
     "Open the list of industries"},
    {"securityButton", "Sec&urity", 113, 31, kMsgStartSecurityDir, &Sql::kIndustriesCount,
     "Click on the Industry Button first.  ", EPromptIcon::Stop, "Gather the securities of every industry"},
    {"viewSecuritiesButton", "View", 144, 19, kMsgViewSecurities, &Sql::kSecuritiesCount,
     "No securities to view. Click on the Security Button to gather securities first.   ", EPromptIcon::Exclamation,
     "Open the list of securities"},
    {"runButton", "&Run", 250, 22, kMsgRun, &Sql::kSecuritiesCount,
     "No securities found. Click on the Security Button to gather securities first.   ", EPromptIcon::Stop,
     "Gather the headlines of the chosen sector, over and over (F5)"},
    {"stopButton", "S&top", 271, 23, kMsgStop, nullptr, "", EPromptIcon::None, "Pause gathering headlines"},
    {"clearButton", "&Clear", 294, 24, kMsgClearMainList, nullptr, "", EPromptIcon::None,
     "Empty the headline list; the stored headlines stay (Ctrl+L)"},
    {"playSoundButton", "&Play Sound", 381, 44, kMsgPlaySound, nullptr, "", EPromptIcon::None,
     "Play the alert sound once"},
};
constexpr int kButtonY = 8;
const char kGatherAgainQuestion[] = "The directory was imported from a file. Gather it again from the site?";

// Tab goes on to the next control; the arrow keys still move between the date's parts.
class CDateBox final : public QDateEdit
{
public:
    using QDateEdit::QDateEdit;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

bool GathersDirectory(int message)
{
    return message == kMsgStartSectorDir || message == kMsgStartIndustryDir || message == kMsgStartSecurityDir;
}
constexpr int kButtonHeight = 15;
const QColor kEditFill(235, 235, 235);
} // namespace

CButtonBar::CButtonBar(CGuiServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_sectors(new QComboBox(this)), m_date(new CDateBox(this))
{
    setObjectName("buttonBar");
    for (const CBarButton& entry : kButtons) {
        auto* button = new QPushButton(entry.text, this);
        button->setObjectName(entry.name);
        button->setToolTip(entry.tip);
        if (entry.message == kMsgRun) {
            // Pressed while the headline job runs; a click alone does not press it, the job's start does.
            m_run = button;
            button->setCheckable(true);
            connect(button, &QPushButton::clicked, this, [this] { m_run->setChecked(m_running); });
        }
        connect(button, &QPushButton::clicked, this, [this, &entry] {
            if (entry.check && m_services.db.Count(*entry.check) <= 0) {
                m_services.prompter.Message(entry.refusal, entry.icon);
                return;
            }
            if (GathersDirectory(entry.message) && DirectoryIsImported(m_services.db) &&
                !m_services.prompter.AskYesNo(kGatherAgainQuestion, EPromptIcon::Information)) {
                return;
            }
            m_services.postThreadMessage(entry.message);
        });
    }

    m_sectors->setObjectName("sectorCombo");
    m_sectors->setEditable(true);
    m_sectors->setInsertPolicy(QComboBox::NoInsert);
    m_sectors->setCompleter(nullptr);
    m_sectors->setMaxVisibleItems(kSectorCount);
    ReloadSectors();
    // The edit field is grey; the dropped-down list keeps the window colour.
    const QColor listFill = m_sectors->view()->palette().color(QPalette::Base);
    QPalette palette = m_sectors->palette();
    palette.setColor(QPalette::Base, kEditFill);
    m_sectors->setPalette(palette);
    QPalette listPalette = m_sectors->view()->palette();
    listPalette.setColor(QPalette::Base, listFill);
    m_sectors->view()->setPalette(listPalette);
    // Only a choice from the list is stored. The box would also choose the entry named by typed text on Return
    // and when the field loses focus; that is typing, so those two ways are cut off.
    disconnect(m_sectors->lineEdit(), &QLineEdit::returnPressed, m_sectors, nullptr);
    disconnect(m_sectors->lineEdit(), &QLineEdit::editingFinished, m_sectors, nullptr);
    m_storedSector = DecodeStoredText(m_services.db.ReadPrefsSector());
    m_sectors->setCurrentIndex(-1);
    m_sectors->setEditText(m_storedSector.size() > 1 ? m_storedSector : QString::fromLatin1(kDefaultSector));
    connect(m_sectors, &QComboBox::activated, this, &CButtonBar::StoreChosenSector);

    m_date->setObjectName("datePicker");
    m_date->setCalendarPopup(true);
    // The locale's numeric short date; the C locale's names the month and is too wide for the field.
    const QLocale locale;
    m_date->setDisplayFormat(locale.language() == QLocale::C ? QString("M/d/yy")
                                                             : locale.dateFormat(QLocale::ShortFormat));
    m_date->setDate(QDate::currentDate());
    m_sectors->setToolTip("The sector whose headlines Run gathers; Custom gathers your own list");
    m_date->setToolTip("A date to keep in view; nothing reads it");

    Lay();
}

void CButtonBar::SetRunning(bool running)
{
    m_running = running;
    m_run->setChecked(running);
}

void CButtonBar::ReloadSectors()
{
    QStringList names;
    for (const char* name : kSectorNames) {
        names << QString::fromLatin1(name);
    }
    for (const std::string& stored : FillSectorList(m_services.db)) {
        QString name = DecodeStoredText(stored);
        if (!name.isEmpty() && !names.contains(name, Qt::CaseInsensitive)) {
            names << name;
        }
    }
    const QString shown = m_sectors->currentText();
    m_sectors->clear();
    m_sectors->addItems(names);
    m_sectors->setCurrentIndex(-1);
    m_sectors->setEditText(shown);
}

void CButtonBar::StoreChosenSector(int index)
{
    const QString chosen = m_sectors->itemText(index);
    if (chosen.compare(m_storedSector, Qt::CaseInsensitive) == 0) {
        return;
    }
    StorePrefsSector(m_services.db, EncodeStoredText(chosen));
    m_storedSector = chosen;
}

CButtonBar::~CButtonBar()
{
    // The box outlives this object's destructor as a child and may still signal while it goes.
    m_sectors->disconnect(this);
}

void CButtonBar::Lay()
{
    const CDialogUnits units(fontMetrics());
    for (const CBarButton& entry : kButtons) {
        findChild<QPushButton*>(entry.name)->setGeometry(units.Rect(entry.x, kButtonY, entry.width, kButtonHeight));
    }
    // The template gives the combo box its dropped-down height; the closed box is as tall as its font needs.
    m_sectors->setGeometry(units.X(167), units.Y(9), units.X(77), m_sectors->sizeHint().height());
    m_date->setGeometry(units.Rect(322, 9, 54, 13));
}

QSize CButtonBar::sizeHint() const
{
    return CDialogUnits(fontMetrics()).Size(617, 29);
}

void CButtonBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}

void CButtonBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Lay();
        updateGeometry();
    }
}
