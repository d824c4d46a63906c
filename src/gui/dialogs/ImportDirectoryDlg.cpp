/*
 * Lets the user choose which file column feeds each directory field and previews the outcome. The
 * parsed file is kept in m_file, and a change in one of the four boxes makes Update convert it
 * again into m_import, from which the preview and the counts are drawn. The caller reads that same
 * result through Import after the dialog is accepted; nothing is stored here.
 */
#include "gui/dialogs/ImportDirectoryDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/platform/TextCodec.h"
#include "gui/views/HeadlineListModel.h"

namespace {
// Builds one column chooser. The item data holds the column's index in the file, with -1 for
// "(none)", which is left out for a required field.
QComboBox* ColumnBox(const std::vector<std::string>& header, int chosen, bool required, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    if (!required) {
        box->addItem(QObject::tr("(none)"), -1);
    }
    for (std::size_t i = 0; i < header.size(); ++i) {
        box->addItem(DecodeStoredText(header[i]), static_cast<int>(i));
    }
    // Searched by data, because "(none)" shifts the positions: in an optional box, column 2 sits
    // at position 3.
    box->setCurrentIndex(box->findData(chosen));
    return box;
}
} // namespace

CImportDirectoryDlg::CImportDirectoryDlg(const QString& fileName, CDirectoryFile file, QWidget* parent)
    : QDialog(parent), m_file(std::move(file))
{
    setObjectName("importDirectoryDlg");
    setWindowTitle(tr("Import Directory"));
    // Reads m_file and not the parameter, whose contents were moved into the member above.
    m_symbol = ColumnBox(m_file.header, m_file.columns.symbol, true, this);
    m_name = ColumnBox(m_file.header, m_file.columns.name, false, this);
    m_sector = ColumnBox(m_file.header, m_file.columns.sector, false, this);
    m_industry = ColumnBox(m_file.header, m_file.columns.industry, false, this);
    m_symbol->setObjectName("symbolColumn");
    m_name->setObjectName("nameColumn");
    m_sector->setObjectName("sectorColumn");
    m_industry->setObjectName("industryColumn");

    auto* columns = new QFormLayout;
    columns->addRow(tr("&Symbol:"), m_symbol);
    columns->addRow(tr("&Name:"), m_name);
    columns->addRow(tr("S&ector:"), m_sector);
    columns->addRow(tr("&Industry:"), m_industry);

    m_preview = new QTableWidget(this);
    m_preview->setObjectName("preview");
    m_preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_preview->setColumnCount(4);
    m_preview->setHorizontalHeaderLabels({tr("Symbol"), tr("Name"), tr("Sector"), tr("Industry")});
    m_preview->horizontalHeader()->setStretchLastSection(true);
    m_preview->verticalHeader()->hide();
    m_counts = new QLabel(this);
    m_counts->setObjectName("counts");

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Just the caption changes; the button keeps its accept role.
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Import"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Replace the market directory with the rows of %1:").arg(fileName), this));
    layout->addLayout(columns);
    // The stretch of 1 gives the preview the extra height when the dialog grows.
    layout->addWidget(m_preview, 1);
    layout->addWidget(m_counts);
    layout->addWidget(buttons);
    resize(640, 480);

    // Connected last, since Update writes to the preview and the counts, which must exist by then.
    // The boxes were filled before this without triggering it, hence the one call below.
    for (QComboBox* box : {m_symbol, m_name, m_sector, m_industry}) {
        connect(box, &QComboBox::currentIndexChanged, this, &CImportDirectoryDlg::Update);
    }
    Update();
}

CImportColumns CImportDirectoryDlg::Columns() const
{
    // Filled by position, so the order here must follow the members of CImportColumns.
    return {m_symbol->currentData().toInt(), m_name->currentData().toInt(), m_sector->currentData().toInt(),
            m_industry->currentData().toInt()};
}

void CImportDirectoryDlg::Update()
{
    // Converts the whole file on each change, not just the previewed rows, so the counts and
    // Import cover every record.
    m_import = DirectoryRecords(m_file, Columns());
    // Five records give five rows, 3000 give kPreviewRows, which is 20.
    const int shown = std::min<int>(kPreviewRows, static_cast<int>(m_import.records.size()));
    m_preview->setRowCount(shown);
    for (int row = 0; row < shown; ++row) {
        const CDirectoryRecord& record = m_import.records[row];
        // Must stay in the order of the header labels set in the constructor.
        const std::string* fields[] = {&record.symbol, &record.name, &record.sector, &record.industry};
        for (int column = 0; column < 4; ++column) {
            // The table owns its items and deletes the one a cell held before, so repeated updates
            // do not pile up.
            m_preview->setItem(row, column, new QTableWidgetItem(DecodeStoredText(*fields[column])));
        }
    }
    m_counts->setText(tr("%1 securities in %2 sectors and %3 industries; %4 rows without a symbol skipped.")
                          .arg(m_import.records.size())
                          .arg(m_import.sectors)
                          .arg(m_import.industries)
                          .arg(m_import.skipped));
}
