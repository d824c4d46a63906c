/*
 * Helpers shared by the dialogs: they register the resources, keep database bytes unchanged behind
 * a list item's shown text, insert items in order and estimate a title's width.
 */
#include "gui/dialogs/DialogSupport.h"

#include <QDialog>
#include <QFontMetrics>
#include <QListWidget>

void InitDialogResources()
{
    Q_INIT_RESOURCE(tallyvane);
}

QListWidgetItem* MakeDbItem(const QString& shown, const std::string& bytes)
{
    auto* item = new QListWidgetItem(shown);
    item->setData(Qt::UserRole, QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return item;
}

std::string ItemBytes(const QListWidgetItem* item)
{
    const QByteArray bytes = item->data(Qt::UserRole).toByteArray();
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

// Expects a list already in order. Equal texts are passed over, so a new "abc" lands after an
// existing "ABC"; the list then owns the item.
void InsertSorted(QListWidget* list, QListWidgetItem* item)
{
    const QString text = item->text();
    int row = 0;
    while (row < list->count() && QString::compare(list->item(row)->text(), text, Qt::CaseInsensitive) <= 0) {
        ++row;
    }
    list->insertItem(row, item);
}

int CaptionWidth(const QDialog& dialog)
{
    QFont bold = dialog.font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // An icon and three buttons, each about as wide as the title bar is high, and the label's padding.
    const int beside = 4 * (metrics.height() + 8) + 24;
    return metrics.horizontalAdvance(dialog.windowTitle()) + beside;
}
