#pragma once

class QString;
class QWidget;
struct CGuiServices;

// Bringing a directory or a watchlist in from a file, and the Custom list out to one: from the File menu,
// from a file dropped on the main window. Each asks what it needs, stores in one transaction and says how
// it went; a refused file changes nothing.
namespace FileImports {

void OnImportDirectory(CGuiServices& services, QWidget* frame);
void OnImportCustomList(CGuiServices& services, QWidget* frame);
void OnExportCustomList(CGuiServices& services, QWidget* frame);

void ImportDirectoryFrom(CGuiServices& services, QWidget* frame, const QString& path);
void ImportCustomListFrom(CGuiServices& services, QWidget* frame, const QString& path);
// Asks which of the two imports a dropped file is for.
void OfferDroppedFile(CGuiServices& services, QWidget* frame, const QString& path);

} // namespace FileImports
