#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>

class IProfile;
class QWidget;
namespace Ui {
class CSelectDatabaseDlg;
}

inline constexpr const char* kStartUpSection = "StartUp";
inline constexpr const char* kDbPathDialogValue = "DbPathDlg"; // the "DB Selection Dialog" option
inline constexpr int kDbPathDialogDefault = 1;
inline constexpr const char* kDbPathValue = "DbPath"; // the database file last chosen

// The database file start-up opens: with the "DB Selection Dialog" option set, the user confirms or
// chooses it in the "Select Database" dialog; otherwise the remembered choice, or the file beside the
// executable. Never creates a file.
std::string ResolveDatabasePath(IProfile& profile, const std::string& besideExecutable, QWidget* parent);

// Shows the path in use; "Select" picks another existing file, "OK" goes on with the one shown.
class CSelectDatabaseDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSelectDatabaseDlg)
public:
    CSelectDatabaseDlg(const QString& path, QWidget* parent = nullptr);
    ~CSelectDatabaseDlg() override;

    QString Path() const;
    // Whether "Select" replaced the path shown at opening.
    bool Chosen() const { return m_chosen; }

    // Replaces the file chooser (tests): given the path shown, returns the chosen file or an empty text.
    static std::function<QString(QWidget* parent, const QString& current)> s_chooseFile;

private:
    void OnSelect();

    std::unique_ptr<Ui::CSelectDatabaseDlg> m_ui;
    bool m_chosen = false;
};
