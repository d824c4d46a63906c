#pragma once

#include <QDialog>
#include <memory>

struct CGuiServices;
namespace Ui {
class CNewsSourceDlg;
}

// The list of news sources. The Add button has the cancel command, so Escape adds the source in the edit
// and leaves the dialog open; OK and Enter close it.
class CNewsSourceDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNewsSourceDlg)
public:
    CNewsSourceDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CNewsSourceDlg() override;

    static constexpr int kSourceLength = 63;

    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void FillList();
    void OnAdd();
    void OnRemove();

    CGuiServices& m_services;
    std::unique_ptr<Ui::CNewsSourceDlg> m_ui;
};
