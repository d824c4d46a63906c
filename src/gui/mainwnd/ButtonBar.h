#pragma once

#include <QWidget>

class QComboBox;
class QDateEdit;
class QPushButton;
struct CGuiServices;

// The bar that drives the program: the directory buttons and their View buttons, the sector choice, Run, Stop,
// Clear, a date picker that nothing reads, and Play Sound. The buttons only post thread messages, some after
// checking that the table they need holds rows.
class CButtonBar final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CButtonBar)
public:
    CButtonBar(CGuiServices& services, QWidget* parent = nullptr);
    ~CButtonBar() override;

    // The sector names of the table, then the other sectors the directory holds.
    void ReloadSectors();
    // Shows the Run button pressed while the headline job is current; every button stays enabled.
    void SetRunning(bool running);
    bool Running() const { return m_running; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Lay();
    void StoreChosenSector(int index);

    CGuiServices& m_services;
    QComboBox* m_sectors;
    QDateEdit* m_date;
    QPushButton* m_run = nullptr;
    bool m_running = false;
    QString m_storedSector; // the sector the database holds
};
