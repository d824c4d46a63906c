/*
 * Writes the history to a CSV file on the calling thread, with the filter of an open History
 * window or a default one. The writer calls back with its progress, and that callback keeps the
 * dialog alive and passes a cancel on.
 */
#include "gui/app/HistoryExport.h"

#include <QApplication>
#include <QFileDialog>
#include <QProgressDialog>

#include "core/storage/History.h"
#include "gui/app/GuiServices.h"
#include "gui/views/HistoryView.h"

namespace HistoryExport {

void OnExportHistory(CGuiServices& services, QWidget* frame)
{
    CHistoryFilter filter;
    if (auto* view = frame->findChild<CHistoryView*>()) {
        filter = view->Filter();
    }
    const QString path =
        QFileDialog::getSaveFileName(frame, "Export History", "history.csv", "CSV files (*.csv);;All files (*)");
    if (path.isEmpty()) {
        return;
    }
    QProgressDialog progress("Exporting the history...", "Cancel", 0, 100, frame);
    progress.setObjectName("historyExportProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    std::string error;
    const bool written = WriteHistoryCsv(
        services.db, filter, path.toStdString(),
        [&progress](int done, int total) {
            // The total is known only once the writer runs, so it replaces the initial 100.
            // processEvents() lets a click on Cancel arrive, and the returned false then asks the
            // writer to stop.
            progress.setMaximum(total);
            progress.setValue(done);
            QApplication::processEvents();
            return !progress.wasCanceled();
        },
        error);
    // Read before reset(), which clears the cancelled flag. A false result after a cancel is the
    // user's own choice and gets no message.
    const bool cancelled = progress.wasCanceled();
    progress.reset();
    if (!written && !cancelled) {
        services.prompter.Message("Cannot export the history to " + path.toStdString() + ": " + error,
                                  EPromptIcon::Stop);
    }
}

} // namespace HistoryExport
