#pragma once

// Shared by the window tests. Linked into every one of them: before the test's QApplication exists, Qt
// WebEngine is told to share OpenGL contexts and, as root, to run Chromium without its sandbox.

#include <QStringList>

class QDialog;
class QListWidget;

// Shows a dialog without its modal loop, so a test can drive it, and waits until it is on screen.
void Show(QDialog& dialog);
// The texts of a list's rows, top to bottom.
QStringList Shown(QListWidget* list);
