#pragma once

#include <vector>

class CMainFrame;

// The main window's command ids. Menus, accelerators, prompts and tests name a command by these; the numbers
// are also part of the menu items' and accelerators' object names.
namespace Cmd {
enum EId : int
{
    kNotification = 132,
    kCustomList = 138,
    kNewsSource = 144,
    kHeadlineSources = 146,
    kOptions = 150,
    kViewNews = 160,
    kViewNotify = 161,
    kViewCustom = 162,
    kViewHistory = 163,
    kClearOldNews = 170,
    kCheckForUpdate = 180,
    kImportDirectory = 190,
    kImportCustomList = 191,
    kExportCustomList = 192,
    kExportHistory = 193,
    kQuickStart = 32772,
    kRun = 32800,
    kClearMainList = 32801,
    kStop = 32802,
    kFileNew = 57600,
    kFileOpen = 57601,
    kFileClose = 57602,
    kFileSave = 57603,
    kFilePrint = 57607,
    kEditCopy = 57634,
    kEditCut = 57635,
    kEditPaste = 57637,
    kEditUndo = 57643,
    kWindowNew = 57648,
    kWindowCascade = 57650,
    kWindowTile = 57651,
    kAppAbout = 57664,
    kAppExit = 57665,
    kNextPane = 57680,
    kPrevPane = 57681,
    kViewStatusBar = 59393,
};
} // namespace Cmd

// One command: everything the menus, the accelerators, pane 0 and the tooltips need to know of it.
struct CCommandRow
{
    int id;
    const char* text;   // the menu items' text without the key; null when no menu shows the command
    const char* prompt; // shown in pane 0 and as the tooltip while its item is hovered; null for none
    const char* keys;   // accelerators as "; "-separated key texts ("Ctrl+C; Ctrl+Ins"), working in either menu
    void (*run)(CMainFrame& frame);           // null: the command exists but is disabled
    bool (*enabled)(const CMainFrame& frame); // null: enabled whenever it has a handler
    bool checkable = false;                   // checkable commands start checked (a bar or the status bar shown)
};

// One pop-up of a menu; its items name commands, kSeparator draws a line.
struct CMenuItemRow
{
    int id;
    const char* text = nullptr; // null: the command's own text
};

struct CPopupRow
{
    int menuId;
    const char* title;
    std::vector<CMenuItemRow> items;
    bool listsWindows = false; // the open windows follow the items
};

constexpr int kSeparator = 0;
