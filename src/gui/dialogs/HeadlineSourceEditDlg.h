#pragma once

#include <QDialog>
#include <memory>

#include "core/headlines/HeadlineSource.h"

namespace Ui {
class CHeadlineSourceEditDlg;
}

// One headline source's fields. OK is offered only for a name and an http or https URL template.
class CHeadlineSourceEditDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CHeadlineSourceEditDlg)
public:
    explicit CHeadlineSourceEditDlg(const CHeadlineSource& source, QWidget* parent = nullptr);
    ~CHeadlineSourceEditDlg() override;

    CHeadlineSource Source() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Check();

    std::unique_ptr<Ui::CHeadlineSourceEditDlg> m_ui;
};

// The kind names the dialogs show.
QString SourceKindText(ESourceKind kind);
