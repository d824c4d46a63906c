#pragma once

#include <QDialog>

#include "core/directory/DirectoryImport.h"

class QComboBox;
class QLabel;
class QTableWidget;

// Shows the first rows of a directory file, the column taken for each field (changeable) and what the
// import will store, before anything is replaced.
class CImportDirectoryDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CImportDirectoryDlg)
public:
    static constexpr int kPreviewRows = 20;

    CImportDirectoryDlg(const QString& fileName, CDirectoryFile file, QWidget* parent = nullptr);

    CImportColumns Columns() const;
    // The rows as the chosen columns make them.
    const CDirectoryImport& Import() const { return m_import; }

private:
    void Update();

    CDirectoryFile m_file;
    CDirectoryImport m_import;
    QComboBox* m_symbol;
    QComboBox* m_name;
    QComboBox* m_sector;
    QComboBox* m_industry;
    QTableWidget* m_preview;
    QLabel* m_counts;
};
