/*
 * Edits a working copy of the headline sources, m_sources, where list row i stands for element i.
 * The add, edit and remove handlers change the vector first and then have FillList rebuild the
 * rows, while ticking a box writes straight into its element. A trial runs beside this: OnTry
 * starts it, the waker posts its end back to the dialog's thread, and OnTrialWoken shows the
 * result. The database and the profile are written in accept, so closing the dialog another way
 * leaves both as they were.
 */
#include "gui/dialogs/HeadlineSourcesDlg.h"

#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include "core/headlines/SourceTrial.h"
#include "core/ports/IWaker.h"
#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/dialogs/HeadlineSourceEditDlg.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "ui_HeadlineSourcesDlg.h"

namespace {
// Read in the constructor and written in accept; both must name the same entry.
const char* const kSettingsSection = "Settings";
const char* const kContactValue = "Contact";

// The contact goes into a request header: no line breaks or other control characters.
QString CleanContact(const QString& text)
{
    // Characters are dropped, not replaced, so two words parted by just a line break are joined.
    // Trimming comes last because removing a control character at an end can bare a blank.
    QString clean;
    for (QChar c : text) {
        if (!c.isNull() && c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) {
            clean.append(c);
        }
    }
    return clean.trimmed();
}

QString IntervalText(int seconds)
{
    // 60 gives "at most one request per symbol every 60 s"; zero or less means that the source
    // sets no interval of its own.
    return seconds > 0 ? QString("at most one request per symbol every %1 s").arg(seconds)
                       : QString("requests spaced by the host's rule");
}
} // namespace

// Wakes the dialog on its own thread when the trial's transfer ends; called from the session's worker.
class CHeadlineSourcesDlg::CTrialWaker : public IWaker
{
public:
    explicit CTrialWaker(CHeadlineSourcesDlg* dialog) : m_dialog(dialog) {}
    void Wake() override
    {
        // Widgets may be touched on the GUI thread alone, so the call is queued there instead of
        // made here. With the dialog as its context, Qt discards a call still waiting when the
        // dialog is destroyed.
        QMetaObject::invokeMethod(
            m_dialog, [dialog = m_dialog] { dialog->OnTrialWoken(); }, Qt::QueuedConnection);
    }

private:
    CHeadlineSourcesDlg* m_dialog;
};

CHeadlineSourcesDlg::CHeadlineSourcesDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::CHeadlineSourcesDlg>()),
      m_sources(LoadHeadlineSources(services.db)), m_waker(std::make_unique<CTrialWaker>(this))
{
    m_ui->setupUi(this);
    m_ui->contactEdit->setText(
        DecodeStoredText(m_services.profile.GetString(kSettingsSection, kContactValue, m_services.settings.contact)));

    connect(m_ui->sourceList, &QListWidget::itemChanged, this, &CHeadlineSourcesDlg::OnItemChanged);
    connect(m_ui->sourceList, &QListWidget::currentRowChanged, this, &CHeadlineSourcesDlg::ShowDetail);
    connect(m_ui->sourceList, &QListWidget::itemDoubleClicked, this, &CHeadlineSourcesDlg::OnEdit);
    connect(m_ui->addButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnAdd);
    connect(m_ui->editButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnEdit);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnRemove);
    connect(m_ui->tryButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::OnTry);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CHeadlineSourcesDlg::reject);

    // Selects the first source, or nothing when there are none. FillList also sets the buttons and
    // the detail text for the first time.
    FillList(m_sources.empty() ? -1 : 0);
    // Not fixed: a long address or error text wraps onto more lines.
    resize(size().expandedTo(minimumSizeHint()));
}

// Defined here, where the types behind the unique_ptr members are complete; the header just
// declares them.
CHeadlineSourcesDlg::~CHeadlineSourcesDlg() = default;

bool CHeadlineSourcesDlg::TryRunning() const
{
    // False before the first try as well, when there is no trial object yet.
    return m_trial && m_trial->Pending();
}

// Rebuilds the rows from m_sources and selects the given one; -1 selects nothing. The rows must
// stay in the vector's order, since the handlers use a row number as an index.
void CHeadlineSourcesDlg::FillList(int current)
{
    // The items join the list before their flags and check state are set, and both changes emit
    // itemChanged. Unblocked, setFlags would reach OnItemChanged while the item has no check mark
    // yet, and the source would be switched off before its enabled flag is read below.
    QSignalBlocker blocker(m_ui->sourceList);
    m_ui->sourceList->clear();
    for (const CHeadlineSource& source : m_sources) {
        auto* item = new QListWidgetItem(DecodeStoredText(source.name), m_ui->sourceList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(source.enabled ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(DecodeStoredText(source.urlTemplate));
    }
    m_ui->sourceList->setCurrentRow(current);
    blocker.unblock();
    // The row change was blocked too, so the details are refreshed by hand.
    ShowDetail();
}

void CHeadlineSourcesDlg::ShowDetail()
{
    const int row = m_ui->sourceList->currentRow();
    // An empty list has current row -1, which fails the first test.
    const bool chosen = row >= 0 && row < static_cast<int>(m_sources.size());
    m_ui->editButton->setEnabled(chosen);
    m_ui->removeButton->setEnabled(chosen);
    // Selecting another row during a trial comes through here as well, and must not offer Try
    // again before the running one is done.
    m_ui->tryButton->setEnabled(chosen && !TryRunning());
    if (!chosen) {
        m_ui->detailLabel->clear();
        return;
    }
    const CHeadlineSource& source = m_sources[static_cast<std::size_t>(row)];
    // One arg call with three texts fills the places in a single pass. Chained calls would take a
    // percent sequence inside the address, such as %20, for another place to fill.
    m_ui->detailLabel->setText(QString("%1, %2\n%3")
                                   .arg(SourceKindText(source.kind), IntervalText(source.minIntervalSeconds),
                                        DecodeStoredText(source.urlTemplate)));
}

void CHeadlineSourcesDlg::OnItemChanged(QListWidgetItem* item)
{
    // Looked up from the item, because a box can be ticked in a row that is not the current one.
    const int row = m_ui->sourceList->row(item);
    if (row >= 0 && row < static_cast<int>(m_sources.size())) {
        m_sources[static_cast<std::size_t>(row)].enabled = item->checkState() == Qt::Checked;
    }
}

void CHeadlineSourcesDlg::OnAdd()
{
    CHeadlineSource fresh;
    // A start for the user to type on. It already meets the edit dialog's URL test, so what keeps
    // OK disabled at first is the missing name.
    fresh.urlTemplate = "https://";
    fresh.kind = ESourceKind::Detect;
    fresh.enabled = true;
    CHeadlineSourceEditDlg edit(fresh, this);
    if (edit.exec() != QDialog::Accepted) {
        return;
    }
    m_sources.push_back(edit.Source());
    // The new source is the last element; with three before it, row 3 is selected.
    FillList(static_cast<int>(m_sources.size()) - 1);
}

void CHeadlineSourcesDlg::OnEdit()
{
    const int row = m_ui->sourceList->currentRow();
    // A double click and the Edit button both lead here, so the row is checked again and not left
    // to the button's state.
    if (row < 0 || row >= static_cast<int>(m_sources.size())) {
        return;
    }
    CHeadlineSourceEditDlg edit(m_sources[static_cast<std::size_t>(row)], this);
    if (edit.exec() != QDialog::Accepted) {
        return;
    }
    m_sources[static_cast<std::size_t>(row)] = edit.Source();
    // Refills the whole list, since the name, check mark and tooltip may have changed, and keeps
    // the same row selected.
    FillList(row);
}

void CHeadlineSourcesDlg::OnRemove()
{
    const int row = m_ui->sourceList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_sources.size())) {
        return;
    }
    m_sources.erase(m_sources.begin() + row);
    // The row that moved up takes the selection. Removing row 2 of three gives min(2, 1) = 1, the
    // new last row; removing the sole row gives min(0, -1) = -1, no selection.
    FillList(std::min(row, static_cast<int>(m_sources.size()) - 1));
}

// Starts a trial of the selected source as it stands in the working copy, saved or not and whether
// or not its box is ticked. Enter in the symbol box calls this directly, past the disabled button,
// so a running trial has to be ruled out here.
void CHeadlineSourcesDlg::OnTry()
{
    const int row = m_ui->sourceList->currentRow();
    if (TryRunning() || row < 0 || row >= static_cast<int>(m_sources.size())) {
        return;
    }
    const std::string symbol = EncodeStoredText(m_ui->symbolEdit->text().trimmed());
    if (symbol.empty()) {
        m_ui->tryResultLabel->setText("Type a symbol to try the source with.");
        return;
    }
    // With the contact as typed, as the next Run would ask.
    CSettings settings = m_services.settings;
    // Applied to a local copy, so trying a contact leaves the shared settings alone even if the
    // dialog is cancelled later.
    ApplyContact(settings, EncodeStoredText(CleanContact(m_ui->contactEdit->text())));
    m_trial = std::make_unique<CSourceTrial>(SessionServicesFor(settings, m_services.log, *m_waker, m_services.clock),
                                             settings.feedUserAgent);
    // Source and symbol are fixed at this point; selecting another row meanwhile does not change
    // what is being tried.
    m_trial->Begin(m_sources[static_cast<std::size_t>(row)], symbol, settings.quoteHost);
    if (m_ui->tryButton->hasFocus()) {
        m_ui->symbolEdit->setFocus(); // a disabled button would hand its focus on to the contact
    }
    // Disabled by hand, as nothing here calls ShowDetail; OnTrialWoken does so at the end and can
    // enable it again.
    m_ui->tryButton->setEnabled(false);
    m_ui->tryResultLabel->setText("Trying " +
                                  DecodeStoredText(ExpandSourceUrl(m_sources[static_cast<std::size_t>(row)].urlTemplate,
                                                                   symbol, settings.quoteHost)) +
                                  " ...");
}

void CHeadlineSourcesDlg::OnTrialWoken()
{
    // A wake is just a hint to look: without a finished trial there is nothing to collect yet.
    if (!m_trial || !m_trial->Finished()) {
        return;
    }
    const CTrialResult result = m_trial->End(static_cast<std::int64_t>(m_services.clock.Now()));
    m_ui->tryResultLabel->setText(DecodeStoredText(result.text));
    // Run after End, so that Try is enabled again for the row selected now, which may not be the
    // one tried.
    ShowDetail();
}

void CHeadlineSourcesDlg::accept()
{
    // Saved first: if this fails, the dialog stays open with the edits intact and the contact is
    // not written either.
    if (!SaveHeadlineSources(m_services.db, m_sources)) {
        m_services.prompter.Message("The headline sources could not be saved.", EPromptIcon::Exclamation);
        return;
    }
    const std::string contact = EncodeStoredText(CleanContact(m_ui->contactEdit->text()));
    m_services.profile.SetString(kSettingsSection, kContactValue, contact);
    // The callback is optional; when set, it receives the same cleaned text as the profile.
    if (m_services.setContact) {
        m_services.setContact(contact);
    }
    QDialog::accept();
}

// Enter in the symbol box tries the source instead of pressing OK.
void CHeadlineSourcesDlg::keyPressEvent(QKeyEvent* event)
{
    // Key_Return is the main key and Key_Enter the one on the number pad. Returning without the
    // base class keeps QDialog from pressing its default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_ui->symbolEdit->hasFocus()) {
        OnTry();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CHeadlineSourcesDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}
