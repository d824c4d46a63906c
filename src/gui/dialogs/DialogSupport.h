#pragma once

#include <QString>
#include <string>

class QDialog;
class QListWidget;
class QListWidgetItem;

// Small pieces the settings dialogs share.

// The images live in the resource file of a static library, which has to be registered before use.
void InitDialogResources();

// List entries keep the bytes they came from, so a removal names the row exactly as stored.
QListWidgetItem* MakeDbItem(const QString& shown, const std::string& bytes);
std::string ItemBytes(const QListWidgetItem* item);

// Places the item as a sorted list box would: letter case ignored, equal texts after the ones present.
void InsertSorted(QListWidget* list, QListWidgetItem* item);

// The width a title bar needs to show the dialog's caption whole: the caption in a bold font, with room for a
// window manager's icon and three buttons beside it.
int CaptionWidth(const QDialog& dialog);
