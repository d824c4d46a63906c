#pragma once

#include <QDialog>
#include <memory>

struct CGuiServices;
namespace Ui {
class CCustomListDlg;
}

// The user's own securities, the "Custom" sector. Every change goes to the table at once.
class CCustomListDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CCustomListDlg)
public:
    CCustomListDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CCustomListDlg() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FillList();
    void OnAdd();
    void OnRemove();
    void OnClear();

    CGuiServices& m_services;
    std::unique_ptr<Ui::CCustomListDlg> m_ui;
};
