/*
 * Turns a row of search widgets into a filter for a table of stored headlines. What the user
 * changes there ends in ApplyFilter, which builds a fresh CHistoryFilter from the widgets and
 * gives it to the model, so the widgets are where the filter's state is edited; typed text waits
 * on a timer first. Enter and a double click both end in OpenRow, which passes the row's link to
 * the services.
 */
#include "gui/views/HistoryView.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/app/GuiServices.h"
#include "gui/mainwnd/MainFrame.h"
#include "gui/views/HistoryModel.h"

namespace {
constexpr int kTypingPauseMs = 250;

// Midnight of a local date, as the UTC text History compares.
std::string LocalMidnightUtc(const QDate& date)
{
    // QDateTime takes the date and time as local, so the UTC text can fall on the day before: two
    // hours ahead of UTC, midnight on 10 June becomes 22:00 on 9 June.
    return IsoUtc(QDateTime(date, QTime(0, 0)).toSecsSinceEpoch());
}

// Enter on a row opens it, as a double click does.
class CHistoryTable final : public QTableView
{
public:
    using QTableView::QTableView;
    // Must be set before the table gets keys: keyPressEvent calls it without testing it, and an
    // empty std::function throws.
    std::function<void(int row)> open;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && currentIndex().isValid()) {
            open(currentIndex().row());
            return;
        }
        QTableView::keyPressEvent(event);
    }
};
} // namespace

// m_model is built from m_reader, so m_reader must stay declared before it in the class.
CHistoryView::CHistoryView(CGuiServices& services, QWidget* parent)
    : QWidget(parent), m_services(services), m_reader(services.db), m_model(new CHistoryModel(m_reader, this))
{
    setObjectName("historyView");
    m_search = new QLineEdit(this);
    m_search->setObjectName("historySearch");
    m_search->setPlaceholderText("Search: words, prefix*, \"a phrase\"");
    m_search->setClearButtonEnabled(true);
    m_symbol = new QLineEdit(this);
    m_symbol->setObjectName("historySymbol");
    m_symbol->setPlaceholderText("Symbol");
    m_symbol->setMaximumWidth(90);
    m_useFrom = new QCheckBox("&From", this);
    m_useFrom->setObjectName("historyUseFrom");
    m_from = new QDateEdit(QDate::currentDate().addDays(-7), this);
    m_from->setObjectName("historyFrom");
    m_from->setCalendarPopup(true);
    m_useTo = new QCheckBox("&To", this);
    m_useTo->setObjectName("historyUseTo");
    m_to = new QDateEdit(QDate::currentDate(), this);
    m_to->setObjectName("historyTo");
    m_to->setCalendarPopup(true);
    m_alertsOnly = new QCheckBox("&Alerts only", this);
    m_alertsOnly->setObjectName("historyAlertsOnly");

    auto* table = new CHistoryTable(this);
    table->open = [this](int row) { OpenRow(row); };
    m_table = table;
    m_table->setObjectName("historyTable");
    m_table->setModel(m_model);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    // Rows all one height, so the view never asks a row's size by reading it.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    m_table->horizontalHeader()->setSectionResizeMode(CHistoryModel::kHeadline, QHeaderView::Stretch);
    m_table->setColumnWidth(CHistoryModel::kSymbol, 70);
    m_table->setColumnWidth(CHistoryModel::kPublished, 120);
    connect(m_table, &QTableView::doubleClicked, this, [this](const QModelIndex& index) { OpenRow(index.row()); });

    m_typing = new QTimer(this);
    m_typing->setSingleShot(true);
    m_typing->setInterval(kTypingPauseMs);
    connect(m_typing, &QTimer::timeout, this, &CHistoryView::ApplyFilter);
    for (QLineEdit* edit : {m_search, m_symbol}) {
        // Each edit restarts the running timer, so the query runs once, 250 ms after the last
        // edit. setText does not send textEdited, so text set from code needs a Refresh.
        connect(edit, &QLineEdit::textEdited, m_typing, qOverload<>(&QTimer::start));
        connect(edit, &QLineEdit::returnPressed, this, &CHistoryView::ApplyFilter);
    }
    for (QCheckBox* box : {m_useFrom, m_useTo, m_alertsOnly}) {
        connect(box, &QCheckBox::toggled, this, &CHistoryView::ApplyFilter);
    }
    for (QDateEdit* date : {m_from, m_to}) {
        connect(date, &QDateEdit::dateChanged, this, &CHistoryView::ApplyFilter);
    }

    auto* filters = new QHBoxLayout;
    filters->addWidget(m_search, 1);
    filters->addWidget(m_symbol);
    filters->addWidget(m_useFrom);
    filters->addWidget(m_from);
    filters->addWidget(m_useTo);
    filters->addWidget(m_to);
    filters->addWidget(m_alertsOnly);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(filters);
    layout->addWidget(m_table, 1);
    setFocusProxy(m_search);
}

CHistoryView::~CHistoryView() = default;

const CHistoryFilter& CHistoryView::Filter() const
{
    return m_model->Filter();
}

void CHistoryView::Refresh()
{
    ApplyFilter();
}

void CHistoryView::ApplyFilter()
{
    // Return, a box or a date can lead here while the typing timer still runs; without the stop
    // the same filter would be applied again when it fires.
    m_typing->stop();
    CHistoryFilter filter;
    filter.query = m_search->text().toStdString();
    filter.symbol = m_symbol->text().trimmed().toStdString();
    if (m_useFrom->isChecked()) {
        filter.fromUtc = LocalMidnightUtc(m_from->date());
    }
    if (m_useTo->isChecked()) {
        // The bound is the midnight that ends the chosen day, so that day's headlines come before
        // it: for 10 June it is 00:00 local time on 11 June.
        filter.toUtc = LocalMidnightUtc(m_to->date().addDays(1));
    }
    filter.alertsOnly = m_alertsOnly->isChecked();
    m_model->SetFilter(filter);
    // In a top window of another class the cast gives null and no count is shown.
    if (auto* frame = qobject_cast<CMainFrame*>(window())) {
        frame->SetStatusText(std::to_string(m_model->rowCount()) + " headlines found");
    }
}

void CHistoryView::OpenRow(int row)
{
    const CHistoryEntry* entry = m_model->Entry(row);
    // A row the model has no entry for, or one without a link, opens nothing.
    if (entry && !entry->link.empty()) {
        m_services.openArticle(entry->link);
    }
}
