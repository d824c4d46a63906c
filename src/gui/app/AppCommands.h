#pragma once

struct CGuiServices;
class QWidget;

// The application's menu commands. Each dialog is built for the one run, shown modally and destroyed.
namespace AppCommands {

void OnAppAbout(CGuiServices& services, QWidget* parent);        // 57664
void OnQuickStart(CGuiServices& services, QWidget* parent);      // 32772
void OnNotification(CGuiServices& services, QWidget* parent);    // 132
void OnCustomList(CGuiServices& services, QWidget* parent);      // 138
void OnNewsSource(CGuiServices& services, QWidget* parent);      // 144
void OnHeadlineSources(CGuiServices& services, QWidget* parent); // 146
void OnOptions(CGuiServices& services, QWidget* parent);         // 150
// 170: asks first; lists already on screen keep their rows.
void OnClearOldNews(CGuiServices& services);

} // namespace AppCommands
