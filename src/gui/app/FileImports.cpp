/*
 * Moves symbols between text files and the database: a market directory or a Custom list comes in,
 * the Custom list goes out. The menu handlers only pick a path and the drop handler only picks a
 * kind; both then run the same two import functions, so a file is treated alike whichever way it
 * came. An import reads the whole file into memory, parses it, asks the user, and only then
 * stores, so a cancel or a parse error ends it before any write.
 */
#include "gui/app/FileImports.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include "core/directory/DirectoryImport.h"
#include "gui/app/GuiServices.h"
#include "gui/dialogs/ImportDirectoryDlg.h"
#include "gui/mainwnd/ButtonBar.h"
#include "gui/views/DirectoryListView.h"

namespace {
// Also used by the save dialog. The parsers receive only the bytes, not the name, so the extension
// has no say in how a file is read.
const char kFileFilter[] = "CSV and text files (*.csv *.txt *.tsv);;All files (*)";

// Shows the failure itself, so a caller just returns on false; bytes is then unchanged.
bool ReadBytes(CGuiServices& services, const QString& path, std::string& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        services.prompter.Message("Cannot read " + path.toStdString() + "\n" + file.errorString().toStdString(),
                                  EPromptIcon::Stop);
        return false;
    }
    QByteArray data = file.readAll();
    // The length is passed along, so a zero byte inside the file does not cut the text short.
    bytes.assign(data.constData(), static_cast<std::size_t>(data.size()));
    return true;
}

// What shows the directory reads it again: the open directory windows and the sector box.
void ShowNewDirectory(QWidget* frame)
{
    // findChildren searches at any depth, so views nested in other widgets are reached; with none
    // open the loops do nothing.
    for (CDirectoryListView* view : frame->findChildren<CDirectoryListView*>()) {
        view->Fill();
    }
    for (CButtonBar* bar : frame->findChildren<CButtonBar*>()) {
        bar->ReloadSectors();
    }
}
} // namespace

namespace FileImports {

void OnImportDirectory(CGuiServices& services, QWidget* frame)
{
    // An empty path means the user cancelled the dialog.
    QString path = QFileDialog::getOpenFileName(frame, "Import Directory", QString(), kFileFilter);
    if (!path.isEmpty()) {
        ImportDirectoryFrom(services, frame, path);
    }
}

void OnImportCustomList(CGuiServices& services, QWidget* frame)
{
    QString path = QFileDialog::getOpenFileName(frame, "Import Custom List", QString(), kFileFilter);
    if (!path.isEmpty()) {
        ImportCustomListFrom(services, frame, path);
    }
}

void OnExportCustomList(CGuiServices& services, QWidget* frame)
{
    QString path = QFileDialog::getSaveFileName(frame, "Export Custom List", "custom.txt", kFileFilter);
    if (path.isEmpty()) {
        return;
    }
    QFile file(path);
    // The text is built before open() below empties a file that already exists.
    std::string text = CustomListText(services.db);
    // The chain stops at the first step that fails, so errorString() describes that step. write()
    // may only fill the buffer of QFile; flush() is what brings out a full disk while it can still
    // be reported.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) ||
        !file.flush()) {
        services.prompter.Message("Cannot write " + path.toStdString() + "\n" + file.errorString().toStdString(),
                                  EPromptIcon::Stop);
    }
}

void ImportDirectoryFrom(CGuiServices& services, QWidget* frame, const QString& path)
{
    std::string bytes;
    if (!ReadBytes(services, path, bytes)) {
        return;
    }
    CDirectoryFile file = ReadDirectoryFile(bytes);
    // A parse error is shown before the dialog opens, so the dialog only gets a file that could be
    // read.
    if (!file.error.empty()) {
        services.prompter.Message("Cannot import " + path.toStdString() + ", " + file.error, EPromptIcon::Stop);
        return;
    }
    // The parsed file is moved into the dialog and must not be used here afterwards. What gets
    // stored is dialog.Import(), which stays readable after exec() because the dialog lives until
    // the end of this function.
    CImportDirectoryDlg dialog(QFileInfo(path).fileName(), std::move(file), frame);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    std::string error;
    if (!StoreDirectory(services.db, dialog.Import(), error)) {
        services.prompter.Message("The directory could not be stored; it is left as it was.\n" + error,
                                  EPromptIcon::Stop);
        return;
    }
    ShowNewDirectory(frame);
}

void ImportCustomListFrom(CGuiServices& services, QWidget* frame, const QString& path)
{
    std::string bytes;
    if (!ReadBytes(services, path, bytes)) {
        return;
    }
    std::string error;
    std::vector<std::string> symbols = ReadSymbolFile(bytes, error);
    // A file without symbols is refused even when the parser reports no error, so Replace is not
    // offered with nothing to put in the list.
    if (!error.empty() || symbols.empty()) {
        services.prompter.Message("Cannot import " + path.toStdString() + ", " +
                                      (error.empty() ? std::string("it holds no symbols") : error),
                                  EPromptIcon::Stop);
        return;
    }
    // The number fills %1 and the name then fills %2: 12 symbols from list.txt give "Add the 12
    // symbols of list.txt". The name goes in last, so a percent sign in it is not taken for a
    // marker.
    QMessageBox ask(QMessageBox::Question, "Import Custom List",
                    QString("Add the %1 symbols of %2 to the Custom list, or replace the list with them?")
                        .arg(symbols.size())
                        .arg(QFileInfo(path).fileName()),
                    QMessageBox::Cancel, frame);
    ask.setObjectName("customImportChoice");
    QPushButton* add = ask.addButton("&Add", QMessageBox::AcceptRole);
    QPushButton* replace = ask.addButton("&Replace", QMessageBox::DestructiveRole);
    ask.setDefaultButton(add);
    ask.exec();
    // With buttons of its own the box is judged by clickedButton(), not by the result of exec().
    // Cancel and Escape match neither button and leave the list alone.
    if (ask.clickedButton() != add && ask.clickedButton() != replace) {
        return;
    }
    if (!StoreCustomList(services.db, symbols, ask.clickedButton() == replace, error)) {
        services.prompter.Message("The Custom list could not be stored; it is left as it was.\n" + error,
                                  EPromptIcon::Stop);
    }
}

void OfferDroppedFile(CGuiServices& services, QWidget* frame, const QString& path)
{
    QMessageBox ask(QMessageBox::Question, "Import", QString("Import %1 as:").arg(QFileInfo(path).fileName()),
                    QMessageBox::Cancel, frame);
    ask.setObjectName("dropChoice");
    QPushButton* directory = ask.addButton("the market &directory", QMessageBox::AcceptRole);
    QPushButton* custom = ask.addButton("the &Custom list", QMessageBox::AcceptRole);
    ask.exec();
    // The file is not opened until a kind is chosen; Cancel or Escape falls through both branches.
    if (ask.clickedButton() == directory) {
        ImportDirectoryFrom(services, frame, path);
    } else if (ask.clickedButton() == custom) {
        ImportCustomListFrom(services, frame, path);
    }
}

} // namespace FileImports
