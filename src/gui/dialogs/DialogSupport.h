#pragma once

#include <QString>
#include <string>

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
