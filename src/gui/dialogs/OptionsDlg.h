#pragma once

#include <QDialog>
#include <memory>

struct CGuiServices;
namespace Ui {
class COptionsDlg;
}

// The start-up option "DB Selection Dialog", stored on every click of its box (so Cancel keeps it), and
// "Start at login", the desktop's autostart entry, written or removed on every click as well.
class COptionsDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(COptionsDlg)
public:
    COptionsDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~COptionsDlg() override;

private:
    CGuiServices& m_services;
    std::unique_ptr<Ui::COptionsDlg> m_ui;
};
