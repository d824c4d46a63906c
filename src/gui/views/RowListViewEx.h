#pragma once

#include <QElapsedTimer>
#include <QTableView>
#include <QTimer>
#include <memory>
#include <vector>

#include "gui/views/HeadlineListModel.h"

class CRowDelegate;

// The report-list look shared by every list of headlines or directory rows: whole rows, one at a time,
// no grid, no editing, the columns' headings and widths.
void SetUpReportTable(QTableView& view, const std::vector<CListColumn>& columns);

// Rows of a list for the clipboard: the named columns' texts and the row's link, tab-separated, one line a row.
QString RowsText(const CHeadlineListModel& model, const std::vector<int>& rows);
// The rows selected in a list, top to bottom.
std::vector<int> SelectedRows(const QTableView& view);

// The report list of the headline view and the directory views: whole rows selected one at a time, shaded
// alternately, the shading and the highlight carried on to the right edge of the window.
class CRowListViewEx : public QTableView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CRowListViewEx)
public:
    CRowListViewEx(std::vector<CListColumn> columns, QWidget* parent = nullptr);
    ~CRowListViewEx() override;

    CHeadlineListModel& Model() { return *m_model; }
    const CHeadlineListModel& Model() const { return *m_model; }

    void SetTextBkColor(const QColor& colour);

    // The selected rows as the clipboard takes them: one line each, the cells tab-separated (see RowsText).
    QString SelectedRowsText() const;

    // Rows only appended since the last layout repaint only where they are; anything else repaints the list.
    void doItemsLayout() override;

protected:
    // Whether a press goes on to the list's own handling (which selects); a press that does not is dropped,
    // and the move and release that follow it with it.
    virtual bool PressReachesList(QMouseEvent* event);

    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // The whole row is repainted, out to the window's edge, when its selection or focus changes.
    QRegion visualRegionForSelection(const QItemSelection& selection) const override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;

private:
    // The row from the left of its label to the right edge of the viewport, in viewport coordinates.
    QRect RowRect(int row) const;
    void PaintRows(QPaintEvent* event);
    // Rows come and go faster than a screen refreshes, and a change that moves the rows repaints the whole list:
    // the rows are repainted at most once a screen refresh, and no sooner after the last repaint than keeps
    // painting to about a fifth of the time, but always within kLatestRepaintMs of a change. Rows that leave
    // the top move the others up as they were drawn, and only the rows that come in are drawn.
    qint64 FrameMs() const;
    int RepaintWait() const;
    void ShowHeldRows();
    void RowsLeaving(int first, int last);
    void OldestLeavingInPlace();

    std::unique_ptr<CHeadlineListModel> m_model;
    CRowDelegate* m_delegate;
    bool m_pressReached = true;
    QElapsedTimer m_sincePaint; // from the start of the last paint
    qint64 m_paintNs = 0;       // how long it took
    QTimer m_refresh;
    QRegion m_held;    // to repaint when the wait is over
    int m_shift = 0;   // rows the ones drawn are to move up by then
    QRegion m_spoiled; // painted meanwhile where the rows now are
    QElapsedTimer m_shiftAge;
    QTimer m_rest;               // once rows stop moving, a last repaint of all
    bool m_geometryHeld = false; // the scroll bar's range is to follow the rows then
    QElapsedTimer m_sinceGeometry;
    bool m_movingUp = false; // the rows move up in place (OldestLeavingInPlace): their dataChanged is to come
    int m_laidOutRows = -1;  // the rows at the last layout; -1 before the first
    // Since then:
    int m_removedAtTop = 0;
    bool m_otherChange = false; // rows came or went elsewhere than at the end and the top, or more changed
};
