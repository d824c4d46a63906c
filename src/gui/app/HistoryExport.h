#pragma once

class QWidget;
struct CGuiServices;

namespace HistoryExport {

// File > Export History...: the rows the History window shows (every row when it is not open) to a CSV
// file, with a progress dialog that can cancel it.
void OnExportHistory(CGuiServices& services, QWidget* frame);

} // namespace HistoryExport
