#pragma once

#include <QDialog>
#include <memory>

struct CGuiServices;
namespace Ui {
class CAboutDlg;
}

// The product picture, the version and a link that writes an e-mail to the maker. The close box is
// disabled; OK and Escape close.
class CAboutDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CAboutDlg)
public:
    CAboutDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CAboutDlg() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<Ui::CAboutDlg> m_ui;
};
