#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "core/headlines/HeadlineSource.h"

struct CGuiServices;
class CSourceTrial;
class QListWidgetItem;
namespace Ui {
class CHeadlineSourcesDlg;
}

// The headline sources a Run reads, edited as a copy: OK saves the list and the contact, Cancel drops them.
// Try fetches the selected source for one symbol on the page session's worker thread, so the dialog stays
// responsive, and tells how many items the page held or why it gave none.
class CHeadlineSourcesDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHeadlineSourcesDlg)
public:
    explicit CHeadlineSourcesDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CHeadlineSourcesDlg() override;

    const std::vector<CHeadlineSource>& Sources() const { return m_sources; }
    bool TryRunning() const;

    void accept() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class CTrialWaker;

    void FillList(int current);
    void ShowDetail();
    void OnItemChanged(QListWidgetItem* item);
    void OnAdd();
    void OnEdit();
    void OnRemove();
    void OnTry();
    void OnTrialWoken();

    CGuiServices& m_services;
    std::unique_ptr<Ui::CHeadlineSourcesDlg> m_ui;
    std::vector<CHeadlineSource> m_sources;
    std::unique_ptr<CTrialWaker> m_waker;
    // Last, so it goes first: its worker thread is stopped before the waker it calls goes.
    std::unique_ptr<CSourceTrial> m_trial;
};
