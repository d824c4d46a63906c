#pragma once

#include <QDialog>
#include <memory>
#include <vector>

#include "core/headlines/HeadlineSource.h"

struct CGuiServices;
class QListWidgetItem;
namespace Ui {
class CHeadlineSourcesDlg;
}

// The headline sources a Run reads, edited as a copy: OK saves the list and the contact, Cancel drops them.
class CHeadlineSourcesDlg : public QDialog
{
    Q_OBJECT
public:
    explicit CHeadlineSourcesDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CHeadlineSourcesDlg() override;

    const std::vector<CHeadlineSource>& Sources() const { return m_sources; }

    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void FillList(int current);
    void ShowDetail();
    void OnItemChanged(QListWidgetItem* item);
    void OnAdd();
    void OnEdit();
    void OnRemove();

    CGuiServices& m_services;
    std::unique_ptr<Ui::CHeadlineSourcesDlg> m_ui;
    std::vector<CHeadlineSource> m_sources;
};
