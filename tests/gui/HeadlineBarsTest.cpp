/*
 * Checks the notify and custom bars: their columns, their Clear List button, their layout and
 * which rows clearing removes. Making a bar enters its list in the fixture's guiLists and
 * destroying it takes the list out again, so the fixture has to outlive the bars. Rows are written
 * through the IHeadlineList interface and read back through the table's model or the row count,
 * which shows that both ends work on the same rows.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/mainwnd/CustomBar.h"
#include "gui/mainwnd/NotifyBar.h"
#include "gui/views/RowListView.h"

namespace {
CListRow Row(const std::string& symbol, int image)
{
    // The headline is built from the symbol, so a row can be told apart in the third column too:
    // MSFT gives "MSFT shares rise on the news".
    return CListRow{symbol, "9:30AM", symbol + " shares rise on the news", "Reuters", image, ""};
}
} // namespace

class HeadlineBarsTest : public QObject
{
    Q_OBJECT
private slots:
    void barsRegisterTheirListsAndShowTheirColumns_data();
    void barsRegisterTheirListsAndShowTheirColumns();
    void clearListEmptiesOnlyThatBar_data();
    void clearListEmptiesOnlyThatBar();
    void aClosedBarIsNoLongerWrittenTo();
    void clearListStaysInANarrowBar();
    void screenshot();
};

void HeadlineBarsTest::barsRegisterTheirListsAndShowTheirColumns_data()
{
    QTest::addColumn<bool>("notify");
    // The object name under which findChild finds the bar's table.
    QTest::addColumn<QString>("listName");
    QTest::addColumn<QString>("third");
    QTest::newRow("notify bar") << true << "notifyList"
                                << "NOTIFICATIONS";
    QTest::newRow("custom bar") << false << "customList"
                                << "CUSTOM LIST";
}

void HeadlineBarsTest::barsRegisterTheirListsAndShowTheirColumns()
{
    QFETCH(bool, notify);
    QFETCH(QString, listName);
    QFETCH(QString, third);
    CGuiFixture f;
    // Declared after the fixture and so destroyed before it, while guiLists is still there for the
    // bar to leave.
    std::unique_ptr<QWidget> bar;
    IHeadlineList* list = nullptr;
    if (notify) {
        auto* b = new CNotifyBar(f.services);
        list = &b->List();
        bar.reset(b);
        // Compares addresses: the registered list must be the bar's own.
        QVERIFY(f.guiLists.NotifyList() == list);
    } else {
        auto* b = new CCustomBar(f.services);
        list = &b->List();
        bar.reset(b);
        QVERIFY(f.guiLists.CustomList() == list);
    }
    auto* view = bar->findChild<QTableView*>(listName);
    QVERIFY(view);
    // Attached before the rows are appended, so it also checks the signals the model sends for
    // them.
    QAbstractItemModelTester tester(view->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const QStringList headings{"SYMBOL", "EST", third};
    const QList<int> widths{60, 80, 620};
    const QList<int> alignments{Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignLeft};
    QCOMPARE(view->model()->columnCount(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(view->model()->headerData(i, Qt::Horizontal).toString(), headings[i]);
        QCOMPARE(view->horizontalHeader()->sectionSize(i), widths[i]);
        const int alignment = view->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, alignments[i]);
    }

    list->AppendRow(Row("IBM", 1));
    list->AppendRow(Row("MSFT", 2));
    QCOMPARE(list->RowCount(), 2);
    QCOMPARE(view->model()->index(1, 0).data().toString(), QString("MSFT"));
    QCOMPARE(view->model()->index(1, 1).data().toString(), QString("9:30AM"));
    QCOMPARE(view->model()->index(1, 2).data().toString(), QString("MSFT shares rise on the news"));
    // The row's image number reaches the table as an icon in the first column.
    QVERIFY(!view->model()->index(1, 0).data(Qt::DecorationRole).value<QIcon>().isNull());

    // The button sits right of the list, both inside the bar.
    auto* clear = bar->findChild<QPushButton*>("clearListButton");
    QVERIFY(clear);
    QCOMPARE(clear->text(), QString("Clear List"));
    QVERIFY(clear->isEnabled());
    QVERIFY(clear->geometry().left() > view->geometry().right());
    QVERIFY(QRect(QPoint(0, 0), bar->sizeHint()).contains(view->geometry()));
    QVERIFY(QRect(QPoint(0, 0), bar->sizeHint()).contains(clear->geometry()));
}

void HeadlineBarsTest::clearListEmptiesOnlyThatBar_data()
{
    QTest::addColumn<bool>("clearNotify");
    QTest::newRow("notify bar's button") << true;
    QTest::newRow("custom bar's button") << false;
}

void HeadlineBarsTest::clearListEmptiesOnlyThatBar()
{
    QFETCH(bool, clearNotify);
    CGuiFixture f;
    CNotifyBar notify(f.services);
    CCustomBar custom(f.services);
    CRowListView headlines(f.services);
    headlines.OnInitialUpdate();
    // The three lists get the same two rows, so any list emptied by mistake stands out by its
    // count.
    for (IHeadlineList* list : {f.guiLists.NotifyList(), f.guiLists.CustomList(), f.guiLists.MainList()}) {
        list->AppendRow(Row("IBM", 1));
        list->AppendRow(Row("SAP", 2));
    }
    // The two bars are different classes, so the conditional needs one side cast to QWidget&
    // before it has a common type.
    QWidget& cleared = clearNotify ? static_cast<QWidget&>(notify) : custom;
    QTest::mouseClick(cleared.findChild<QPushButton*>("clearListButton"), Qt::LeftButton);
    QCOMPARE(notify.List().RowCount(), clearNotify ? 0 : 2);
    QCOMPARE(custom.List().RowCount(), clearNotify ? 2 : 0);
    QCOMPARE(headlines.Model().RowCount(), 2);

    // Rows arrive again after clearing.
    (clearNotify ? notify.List() : custom.List()).AppendRow(Row("ORCL", 3));
    QCOMPARE((clearNotify ? notify.List() : custom.List()).RowCount(), 1);
}

void HeadlineBarsTest::aClosedBarIsNoLongerWrittenTo()
{
    CGuiFixture f;
    {
        CNotifyBar notify(f.services);
        CCustomBar custom(f.services);
    }
    // A null pointer tells writers that there is no bar to write to; a pointer left behind would
    // lead to a destroyed list.
    QVERIFY(f.guiLists.NotifyList() == nullptr);
    QVERIFY(f.guiLists.CustomList() == nullptr);
}

void HeadlineBarsTest::clearListStaysInANarrowBar()
{
    CGuiFixture f;
    CNotifyBar bar(f.services);
    auto* clear = bar.findChild<QPushButton*>("clearListButton");
    auto* list = bar.findChild<QTableView*>("notifyList");
    QVERIFY(clear && list);
    bar.resize(bar.sizeHint());
    const QRect wide = clear->geometry();
    // 700 is less than the list's columns take together, 60 + 80 + 620 = 760, so something has to
    // give way. The checks below want the list to shrink while the button keeps its width and
    // stays inside the bar.
    bar.resize(700, bar.sizeHint().height());
    QVERIFY(clear->geometry().right() < bar.width());
    QCOMPARE(clear->width(), wide.width());
    QVERIFY(list->geometry().right() < clear->geometry().left());
    bar.resize(bar.sizeHint());
    // Going back to the first size must restore the exact place, so narrowing leaves no lasting
    // change in the layout.
    QCOMPARE(clear->geometry(), wide);
}

void HeadlineBarsTest::screenshot()
{
    CGuiFixture f;
    CNotifyBar bar(f.services);
    const char* symbols[] = {"IBM", "IBM", "MSFT", "ORCL", "SAP"};
    for (int i = 0; i < 5; ++i) {
        // Gives the images 1 to 5, so the picture shows five different markers.
        bar.List().AppendRow(Row(symbols[i], (i + 1) % 7));
    }
    bar.resize(bar.sizeHint());
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // Selects the second row so that the picture also shows how a selected row looks.
    bar.findChild<QTableView*>("notifyList")->selectRow(1);
    QVERIFY(SaveShot(bar.grab(), "lists-notifybar.png"));
}

QTEST_MAIN(HeadlineBarsTest)
#include "HeadlineBarsTest.moc"
