#pragma once

#include <QDialog>
#include <memory>
#include <string>

struct CGuiServices;
struct CPhraseListItem;
namespace Ui {
class CNotificationDlg;
}

// Alert switch, alert interval, the active notification sector and the phrases per sector text, each with
// its options and sound; the desktop notification and tray switches. Phrases change in the table at once;
// the rest only on OK.
class CNotificationDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CNotificationDlg)
public:
    CNotificationDlg(CGuiServices& services, QWidget* parent = nullptr);
    ~CNotificationDlg() override;

    static constexpr int kMinInterval = 5;
    static constexpr int kMaxInterval = 600;
    static constexpr int kSectorLength = 63;

    void accept() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnAdd();
    void OnRemove();
    // The sector box's text as every handler reads it: at most 63 characters.
    std::string SectorText() const;
    void LoadPhrases(const std::string& sector);
    // A phrase as the list shows it: the text, then its options.
    static QString Shown(const CPhraseListItem& item);

    CGuiServices& m_services;
    std::unique_ptr<Ui::CNotificationDlg> m_ui;
    int m_openingInterval = 10;
};
