/*
 * Checks the custom security list dialog by operating its controls and then comparing two views of
 * the same data: the rows on screen and the symbols in the database. Rows added before the dialog
 * is built show how it loads, and rows added through it show how it saves. The two views can
 * differ on purpose, because a row shows at most seven characters of a symbol while the table
 * keeps it whole.
 */
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/storage/TableOps.h"
#include "gui/dialogs/CustomListDlg.h"
#include "gui/views/MarkerImages.h"

namespace {
using CStrings = std::vector<std::string>;

// The dialog owns these widgets, so the pointers are good for as long as the dialog lives.
struct CCustomView
{
    QTableWidget* list;
    QPushButton* add;
    QLineEdit* edit;
    QPushButton* remove;
    QPushButton* clear;
    QPushButton* ok;
};

CCustomView Find(QDialog& dialog)
{
    // The order must follow the fields above: four of them are push buttons, so a swapped pair
    // would still compile. A name that is not found gives a null pointer.
    return {dialog.findChild<QTableWidget*>("symbolList"), dialog.findChild<QPushButton*>("addButton"),
            dialog.findChild<QLineEdit*>("symbolEdit"),    dialog.findChild<QPushButton*>("removeButton"),
            dialog.findChild<QPushButton*>("clearButton"), dialog.findChild<QPushButton*>("okButton")};
}

// Gives the texts from the top row down, so comparisons with it check the order as well as the
// content.
QStringList Shown(QTableWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->rowCount(); ++row) {
        texts << list->item(row, 0)->text();
    }
    return texts;
}

// Reads the table afresh on each call, giving the full symbols in the order of the list query.
CStrings Stored(CDatabase& db)
{
    return db.ReadTexts(Sql::kCustomForList, {}, 1, Sql::kSymbolCapacity);
}

} // namespace

class CustomListDlgTest : public QObject
{
    Q_OBJECT
private slots:
    void templateLook();
    void emptyAddAndUnselectedRemoveDoNothing();
    void lettersBecomeCapitalsAsTyped();
    void listIsSortedWithCyclingMarkers();
    void removeDeletesTheSelectedSymbol();
    void longSymbolIsShownCutAndRemovedWhole();
    void clearEmptiesListAndTableWithoutAsking();
    void okAndEscapeClose();
    void screenshot();
};

void CustomListDlgTest::templateLook()
{
    CGuiFixture f;
    CCustomListDlg dialog(f.services);
    const CCustomView v = Find(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Custom Security List"));
    // Without a close button, the ways out tested here are OK and the Escape key.
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(v.add->text(), QString("Add"));
    QCOMPARE(v.remove->text(), QString("Remove"));
    QCOMPARE(v.clear->text(), QString("Clear"));
    QCOMPARE(v.ok->text(), QString("OK"));
    QVERIFY(v.ok->isDefault());
    QCOMPARE(v.list->columnCount(), 1);
    QCOMPARE(v.list->horizontalHeaderItem(0)->text(), QString("SYMBOL"));
    QVERIFY(v.list->columnWidth(0) >= 62);
    // Seven capitals, the most a row shows, are not cut by the column.
    QVERIFY(v.list->columnWidth(0) >= 16 + v.list->fontMetrics().horizontalAdvance("MMMMMMM"));
    QVERIFY(v.list->showGrid());
    QCOMPARE(v.list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(v.list->selectionMode(), QAbstractItemView::SingleSelection);
}

// IBM is present but not selected, so Remove has a row it could wrongly take; the untouched edit
// is empty, so Add has nothing to store.
void CustomListDlgTest::emptyAddAndUnselectedRemoveDoNothing()
{
    CGuiFixture f;
    AddCustomSymbol(f.db, "IBM");
    CCustomListDlg dialog(f.services);
    const CCustomView v = Find(dialog);
    v.add->click();
    v.remove->click();
    QCOMPARE(Shown(v.list), QStringList{"IBM"});
    QCOMPARE(Stored(f.db), CStrings{"IBM"});
}

void CustomListDlgTest::lettersBecomeCapitalsAsTyped()
{
    CGuiFixture f;
    CCustomListDlg dialog(f.services);
    Show(dialog);
    const CCustomView v = Find(dialog);
    // Letters change while the digit, dot, hyphen and space pass through. All nine characters are
    // stored, two more than a row would show.
    QTest::keyClicks(v.edit, "brk.b-1 x");
    QCOMPARE(v.edit->text(), QString("BRK.B-1 X"));
    v.add->click();
    QCOMPARE(Stored(f.db), CStrings{"BRK.B-1 X"});
    QCOMPARE(v.edit->text(), QString("BRK.B-1 X")); // the edit keeps its text
}

void CustomListDlgTest::listIsSortedWithCyclingMarkers()
{
    CGuiFixture f;
    CCustomListDlg dialog(f.services);
    const CCustomView v = Find(dialog);
    // Nine symbols are enough to pass the end of the seven markers and start again.
    const QStringList added = {"MSFT", "AAPL", "XOM", "IBM", "GE", "T", "KO", "BA", "F"};
    for (const QString& symbol : added) {
        v.edit->setText(symbol);
        v.add->click();
    }
    QStringList sorted = added;
    sorted.sort();
    QCOMPARE(Shown(v.list), sorted);
    for (int row = 0; row < v.list->rowCount(); ++row) {
        const QImage shown =
            v.list->item(row, 0)->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
        // The marker follows the row and not the symbol: after sorting, T is in row 7 and gets
        // image 0, and XOM in row 8 gets image 1. Both images are brought to one format first,
        // since images in different formats do not compare as equal.
        const QImage marker = CMarkerImages::Image(row % 7).toImage().convertToFormat(QImage::Format_ARGB32);
        QVERIFY2(shown == marker, qPrintable(QString("row %1").arg(row)));
    }
}

void CustomListDlgTest::removeDeletesTheSelectedSymbol()
{
    CGuiFixture f;
    for (const char* symbol : {"AAPL", "IBM", "MSFT"}) {
        AddCustomSymbol(f.db, symbol);
    }
    CCustomListDlg dialog(f.services);
    const CCustomView v = Find(dialog);
    // The middle row is taken so that removing the first or the last one by mistake would show.
    v.list->selectRow(1);
    v.remove->click();
    QCOMPARE(Shown(v.list), (QStringList{"AAPL", "MSFT"}));
    QCOMPARE(Stored(f.db), (CStrings{"AAPL", "MSFT"}));
}

void CustomListDlgTest::longSymbolIsShownCutAndRemovedWhole()
{
    CGuiFixture f;
    // Inserted long one first, yet the dialog lists the shorter symbol above it, since ABCDEFG
    // sorts before ABCDEFGHIJ. Deleting by the shown text would take the short symbol and leave
    // the long one.
    AddCustomSymbol(f.db, "ABCDEFGHIJ");
    AddCustomSymbol(f.db, "ABCDEFG");
    CCustomListDlg dialog(f.services);
    const CCustomView v = Find(dialog);
    QCOMPARE(Shown(v.list), (QStringList{"ABCDEFG", "ABCDEFG"}));
    // The second row is the long symbol: Remove deletes that row's symbol, not another one that looks the same.
    v.list->selectRow(1);
    v.remove->click();
    QCOMPARE(Stored(f.db), CStrings{"ABCDEFG"});
    QCOMPARE(Shown(v.list), QStringList{"ABCDEFG"});
}

void CustomListDlgTest::clearEmptiesListAndTableWithoutAsking()
{
    CGuiFixture f;
    for (const char* symbol : {"AAPL", "IBM", "MSFT"}) {
        AddCustomSymbol(f.db, symbol);
    }
    CCustomListDlg dialog(f.services);
    const CCustomView v = Find(dialog);
    v.clear->click();
    QCOMPARE(v.list->rowCount(), 0);
    QCOMPARE(Stored(f.db), CStrings{});
    // No prompt was raised, so a single click on Clear is final.
    QVERIFY(f.prompter.messages.empty());
}

void CustomListDlgTest::okAndEscapeClose()
{
    CGuiFixture f;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Escape}) {
        // A new dialog for each key, so the second result cannot be left over from the first.
        CCustomListDlg dialog(f.services);
        Show(dialog);
        // Return reaches OK because it is the default button, which accepts; Escape rejects.
        QTest::keyClick(&dialog, key);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), key == Qt::Key_Return ? int(QDialog::Accepted) : int(QDialog::Rejected));
    }
}

void CustomListDlgTest::screenshot()
{
    CGuiFixture f;
    for (const char* symbol : {"MSFT", "AAPL", "BRK.B", "IBM", "GOOGLEXYZ", "XOM", "T", "KO"}) {
        AddCustomSymbol(f.db, symbol);
    }
    CCustomListDlg dialog(f.services);
    Show(dialog);
    // In sorted order row 2 is GOOGLEXYZ, so the picture shows a cut symbol in the selected row.
    Find(dialog).list->selectRow(2);
    QVERIFY(SaveShot(dialog.grab(), "dlg-custom.png"));
}

QTEST_MAIN(CustomListDlgTest)
#include "CustomListDlgTest.moc"
