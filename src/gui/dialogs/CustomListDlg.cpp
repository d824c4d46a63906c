/*
 * Shows the custom symbols from the database and writes each addition, removal or clearing
 * straight back. Adding and removing end in FillList, which reads the table again, so the rows
 * show what is stored and not what was typed. Each row keeps the symbol's full bytes beside its
 * shortened text, and removal works from those bytes.
 */
#include "gui/dialogs/CustomListDlg.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyle>
#include <QValidator>
#include <algorithm>

#include "core/storage/TableOps.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/DialogSupport.h"
#include "gui/platform/TextCodec.h"
#include "gui/views/Background.h"
#include "gui/views/MarkerImages.h"
#include "ui_CustomListDlg.h"

namespace {
// The list shows at most this much of a symbol.
constexpr std::size_t kShownSymbolLength = 7;

// Letters become capitals as they are typed or pasted; everything else stays as it is.
class CUpperCaseValidator final : public QValidator
{
public:
    using QValidator::QValidator;
    // Rewrites the text in place and accepts it whatever it holds, so this validator never blocks
    // typing; it only changes letters.
    State validate(QString& input, int&) const override
    {
        input = input.toUpper();
        return Acceptable;
    }
};
} // namespace

CCustomListDlg::CCustomListDlg(CGuiServices& services, QWidget* parent)
    : QDialog(parent), m_services(services), m_ui(std::make_unique<Ui::CCustomListDlg>())
{
    m_ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    QTableWidget* list = m_ui->symbolList;
    list->setColumnCount(1);
    auto* heading = new QTableWidgetItem(QStringLiteral("SYMBOL"));
    heading->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    list->setHorizontalHeaderItem(0, heading);
    // 62 pixels held seven capitals in the small dialog font; a larger font widens the column to keep them.
    const int sevenCapitals = list->fontMetrics().horizontalAdvance(QStringLiteral("MMMMMMM"));
    // The larger value wins: if the marker, 16 pixels of space and the seven capitals come to 90,
    // the column is 90 wide; if they come to 55, it stays at 62.
    list->setColumnWidth(0, std::max(62, CMarkerImages::kSize + 16 + sevenCapitals));
    // Room for the scroll bar is always included, so the column still fits when a long list makes
    // it appear.
    list->setFixedWidth(list->columnWidth(0) + 2 * list->frameWidth() +
                        list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list));
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list->verticalHeader()->setDefaultSectionSize(CMarkerImages::kSize + 4);
    list->setIconSize(QSize(CMarkerImages::kSize, CMarkerImages::kSize));

    // The edit field is the validator's parent and deletes it.
    m_ui->symbolEdit->setValidator(new CUpperCaseValidator(m_ui->symbolEdit));

    connect(m_ui->addButton, &QPushButton::clicked, this, &CCustomListDlg::OnAdd);
    connect(m_ui->removeButton, &QPushButton::clicked, this, &CCustomListDlg::OnRemove);
    connect(m_ui->clearButton, &QPushButton::clicked, this, &CCustomListDlg::OnClear);
    connect(m_ui->okButton, &QPushButton::clicked, this, &CCustomListDlg::accept);

    FillList();
    // Wide enough that the title bar does not cut "Custom Security List".
    setFixedSize(size().expandedTo(minimumSizeHint()).expandedTo(QSize(CaptionWidth(*this), 0)));
}

CCustomListDlg::~CCustomListDlg() = default;

void CCustomListDlg::FillList()
{
    QTableWidget* list = m_ui->symbolList;
    // Dropping to zero rows deletes the old items, so no icon or symbol of an earlier fill
    // remains.
    list->setRowCount(0);
    const std::vector<CCustomListItem> items = FillCustomList(m_services.db);
    list->setRowCount(static_cast<int>(items.size()));
    for (int row = 0; row < list->rowCount(); ++row) {
        const CCustomListItem& source = items[static_cast<size_t>(row)];
        // The cut is made on the stored bytes, before decoding: "ABCDEFGHIJ" is shown as
        // "ABCDEFG", while the item data set below keeps all ten.
        auto* item = new QTableWidgetItem(CMarkerImages::Icon(source.image),
                                          DecodeStoredText(source.symbol.substr(0, kShownSymbolLength)));
        item->setData(Qt::UserRole, QByteArray(source.symbol.data(), static_cast<qsizetype>(source.symbol.size())));
        list->setItem(row, 0, item);
    }
}

void CCustomListDlg::OnAdd()
{
    const QString symbol = m_ui->symbolEdit->text();
    if (symbol.isEmpty()) {
        return;
    }
    // The typed text is turned back into the stored encoding, the reverse of what FillList does
    // for display.
    AddCustomSymbol(m_services.db, EncodeStoredText(symbol));
    FillList();
}

void CCustomListDlg::OnRemove()
{
    // The row's whole symbol: the shown text may be cut, and another symbol may look the same.
    std::string symbol;
    const QList<QTableWidgetItem*> selected = m_ui->symbolList->selectedItems();
    // With nothing selected the symbol stays empty, nothing is deleted and the list is merely read
    // again.
    if (!selected.isEmpty()) {
        const QByteArray bytes = selected.front()->data(Qt::UserRole).toByteArray();
        symbol.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    if (!symbol.empty()) {
        DeleteCustomSymbol(m_services.db, symbol);
    }
    FillList();
}

void CCustomListDlg::OnClear()
{
    // The rows are emptied directly, without reading the table again as the other two actions do.
    m_ui->symbolList->setRowCount(0);
    ClearCustomList(m_services.db);
}

void CCustomListDlg::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}
