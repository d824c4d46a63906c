/*
 * Edits one headline source in a modal form: the constructor copies the source into the widgets,
 * Check runs on each change of the name or URL and decides whether OK can be pressed, and Source
 * builds a new value from the widgets once the caller sees Accepted. The widgets are the sole
 * state, so the source passed in stays untouched. Stored bytes are decoded on the way in and
 * encoded again on the way out.
 */
#include "gui/dialogs/HeadlineSourceEditDlg.h"
#include "gui/platform/TextCodec.h"

#include <QPainter>
#include <QPushButton>

#include "gui/dialogs/DialogSupport.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "ui_HeadlineSourceEditDlg.h"

namespace {
// The order of the combo's entries. The selection travels as item data, so reordering this list
// does not change what is stored.
const ESourceKind kKinds[] = {ESourceKind::QuotePage, ESourceKind::Rss, ESourceKind::Atom, ESourceKind::Detect};

bool IsWebTemplate(const QString& text)
{
    return text.startsWith("http://", Qt::CaseInsensitive) || text.startsWith("https://", Qt::CaseInsensitive);
}
} // namespace

QString SourceKindText(ESourceKind kind)
{
    switch (kind) {
    case ESourceKind::QuotePage:
        return "Quote page";
    case ESourceKind::Rss:
        return "RSS";
    case ESourceKind::Atom:
        return "Atom";
    case ESourceKind::Detect:
        break;
    }
    // Detect leaves the switch and ends here, as would a number outside the enum.
    return "RSS or Atom (detect)";
}

CHeadlineSourceEditDlg::CHeadlineSourceEditDlg(const CHeadlineSource& source, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::CHeadlineSourceEditDlg>())
{
    m_ui->setupUi(this);
    for (ESourceKind kind : kKinds) {
        m_ui->kindCombo->addItem(SourceKindText(kind), static_cast<int>(kind));
    }
    m_ui->nameEdit->setText(DecodeStoredText(source.name));
    m_ui->urlEdit->setText(DecodeStoredText(source.urlTemplate));
    m_ui->kindCombo->setCurrentIndex(m_ui->kindCombo->findData(static_cast<int>(source.kind)));
    m_ui->intervalSpin->setValue(source.minIntervalSeconds);
    m_ui->enabledCheck->setChecked(source.enabled);

    connect(m_ui->nameEdit, &QLineEdit::textChanged, this, &CHeadlineSourceEditDlg::Check);
    connect(m_ui->urlEdit, &QLineEdit::textChanged, this, &CHeadlineSourceEditDlg::Check);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CHeadlineSourceEditDlg::accept);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &CHeadlineSourceEditDlg::reject);
    // The signals were connected after the fields were filled, so the first verdict on them has to
    // be asked for here.
    Check();
    setFixedSize(size().expandedTo(minimumSizeHint()));
}

CHeadlineSourceEditDlg::~CHeadlineSourceEditDlg() = default;

CHeadlineSource CHeadlineSourceEditDlg::Source() const
{
    // Starts from a new object, not from the source being edited, so a field added to
    // CHeadlineSource must be read here too or an edit resets it.
    CHeadlineSource source;
    source.name = EncodeStoredText(m_ui->nameEdit->text().trimmed());
    source.urlTemplate = EncodeStoredText(m_ui->urlEdit->text().trimmed());
    source.kind = static_cast<ESourceKind>(m_ui->kindCombo->currentData().toInt());
    source.enabled = m_ui->enabledCheck->isChecked();
    source.minIntervalSeconds = m_ui->intervalSpin->value();
    return source;
}

void CHeadlineSourceEditDlg::Check()
{
    QString problem;
    // Trimmed as in Source, so a name of blanks counts as empty. The name is tested first, and one
    // problem is shown at a time.
    if (m_ui->nameEdit->text().trimmed().isEmpty()) {
        problem = "Give the source a name.";
    } else if (!IsWebTemplate(m_ui->urlEdit->text().trimmed())) {
        problem = "The URL template starts with http:// or https://.";
    }
    m_ui->problemLabel->setText(problem);
    m_ui->okButton->setEnabled(problem.isEmpty());
}

void CHeadlineSourceEditDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}
