#pragma once

#include <QDialog>
#include <memory>

struct CGuiServices;
namespace Ui {
class CQuickStartDlg;
}

// Points to the quick start page on the maker's host. OK stores "Hide At Start"; Escape and the close box
// store nothing.
class CQuickStartDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CQuickStartDlg)
public:
    CQuickStartDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CQuickStartDlg() override;

    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CGuiServices& m_services;
    std::unique_ptr<Ui::CQuickStartDlg> m_ui;
};
