#pragma once

struct CGuiServices;
class QWidget;

// The application's menu commands. Each dialog is built for the one run, shown modally and destroyed.
namespace AppCommands {

void OnAppAbout(CGuiServices& services, QWidget* parent);
void OnQuickStart(CGuiServices& services, QWidget* parent);
void OnNotification(CGuiServices& services, QWidget* parent);
void OnCustomList(CGuiServices& services, QWidget* parent);
void OnNewsSource(CGuiServices& services, QWidget* parent);
void OnHeadlineSources(CGuiServices& services, QWidget* parent);
void OnOptions(CGuiServices& services, QWidget* parent);
// Asks first; lists already on screen keep their rows.
void OnClearOldNews(CGuiServices& services);

} // namespace AppCommands
