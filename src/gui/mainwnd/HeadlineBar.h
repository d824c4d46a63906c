#pragma once

#include <QWidget>
#include <memory>

#include "gui/views/HeadlineListModel.h"

class QPushButton;
class QTableView;

// The Notify bar and the Custom bar: a plain report list of headlines with their markers and a "Clear List"
// button that empties it, on the paper background.
class CHeadlineBar : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHeadlineBar)
public:
    CHeadlineBar(const QString& thirdHeading, const QString& listName, QWidget* parent);
    ~CHeadlineBar() override;

    CHeadlineListModel& Model() { return *m_model; }
    QTableView* ListView() const { return m_list; }
    // Selects the row with this serial and scrolls to it; false when the row is gone.
    bool ShowRow(std::uint64_t serial);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Lay();

    std::unique_ptr<CHeadlineListModel> m_model;
    QTableView* m_list;
    QPushButton* m_clear;
};
