/*
 * Builds a three-column headline table over a model the bar owns, with a button that empties that
 * model. Positions come from dialog units scaled by the current font, so construction, resizing
 * and font changes all go through the same layout step. Callers find a headline by serial, which
 * is turned into its current row.
 */
#include "gui/mainwnd/HeadlineBar.h"

#include <QEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPushButton>
#include <QTableView>

#include "gui/mainwnd/DialogUnits.h"
#include "gui/views/Background.h"
#include "gui/views/MarkerImages.h"
#include "gui/views/RowDelegate.h"
#include "gui/views/RowListViewEx.h"

CHeadlineBar::CHeadlineBar(const QString& thirdHeading, const QString& listName, QWidget* parent)
    : QWidget(parent), m_model(std::make_unique<CHeadlineListModel>(std::vector<CListColumn>{
                           {"SYMBOL", Qt::AlignLeft, 60},
                           {"EST", Qt::AlignHCenter, 80},
                           {thirdHeading, Qt::AlignLeft, 620},
                       })),
      m_list(new QTableView(this)), m_clear(new QPushButton("Clear List", this))
{
    m_list->setObjectName(listName);
    m_list->setModel(m_model.get());
    // Not shaded, but with the same tight label as the other lists, so a symbol fits beside its marker.
    auto* delegate = new CRowDelegate(m_list);
    delegate->SetShading(false);
    m_list->setItemDelegate(delegate);
    SetUpReportTable(*m_list, m_model->Columns());

    m_clear->setObjectName("clearListButton");
    connect(m_clear, &QPushButton::clicked, this, [this] { m_model->DeleteAll(); });
    Lay();
}

CHeadlineBar::~CHeadlineBar()
{
    // Members are destroyed before QWidget deletes its children, so the table must let go of the
    // model first.
    m_list->setModel(nullptr);
}

bool CHeadlineBar::ShowRow(std::uint64_t serial)
{
    const int row = m_model->RowOfSerial(serial);
    if (row < 0) {
        return false;
    }
    m_list->selectRow(row);
    m_list->scrollTo(m_model->index(row, 0));
    m_list->setFocus();
    return true;
}

namespace {
constexpr int kNarrowestListUnits = 160;
} // namespace

void CHeadlineBar::Lay()
{
    // Starts again from template units on each call, so an earlier shrink never accumulates and a
    // widened window restores the list.
    const CDialogUnits units(fontMetrics());
    QRect list = units.Rect(4, 5, 524, 54);
    QRect clear = units.Rect(533, 6, 41, 14);
    // In a window narrower than the template the list gives up width, so Clear List, the only way to
    // silence the bar's alert, stays in sight.
    const int overflow = clear.right() + units.X(4) - width();
    if (overflow > 0 && width() > 0) {
        // At 1.75 pixels per unit and width 900, the button's right edge is 1004 and the margin 7,
        // so overflow is 111: the button moves left and the list shrinks from 917 to 806. The
        // shift stops at 637, keeping the list 280 wide.
        const int shift = qMin(overflow, list.width() - units.X(kNarrowestListUnits));
        clear.translate(-shift, 0);
        list.setWidth(list.width() - shift);
    }
    m_list->setGeometry(list);
    m_clear->setGeometry(clear);
}

void CHeadlineBar::resizeEvent(QResizeEvent*)
{
    Lay();
}

QSize CHeadlineBar::sizeHint() const
{
    return CDialogUnits(fontMetrics()).Size(841, 64);
}

void CHeadlineBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintTiledBackground(this, painter);
}

void CHeadlineBar::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Both the layout and the size hint depend on font metrics, so the parent must also be told.
    if (event->type() == QEvent::FontChange) {
        Lay();
        updateGeometry();
    }
}
