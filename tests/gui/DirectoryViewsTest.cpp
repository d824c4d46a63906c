/*
 * Checks the sector, industry and security list views for headings, widths, rows, row markers and
 * the way clicks select. MakeView turns the EView value of a test row into a view, so the same
 * checks run over the three of them. A view takes its rows from the database when Fill is called,
 * so FillTables has to come first. The fixture owns the database and services and is declared
 * before the view, so it outlives it.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QtTest>
#include <memory>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/views/ViewIndustryList.h"
#include "gui/views/ViewSectorList.h"
#include "gui/views/ViewSecurityList.h"

namespace {
// Names a view in the data tables, where none can be built yet because a view needs the services
// of the running test's fixture.
enum EView
{
    kSectors,
    kIndustries,
    kSecurities,
};

std::unique_ptr<CDirectoryListView> MakeView(EView which, CGuiServices& services)
{
    switch (which) {
    case kSectors:
        return std::make_unique<ViewSectorList>(services);
    case kIndustries:
        return std::make_unique<ViewIndustryList>(services);
    case kSecurities:
        // Leaves the switch for the return below, so the function returns a view on every path
        // without a default label.
        break;
    }
    return std::make_unique<ViewSecurityList>(services);
}

// Eight rows in each directory table; row i of each names "Sector i" and so on.
void FillTables(CDatabase& db)
{
    // Eight rows are one more than the seven markers, so the cycle is seen to start again.
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i);
        QVERIFY(db.Execute(Sql::kSectorInsert, {"Sector " + n, "/p/s" + n + ".html"}));
        QVERIFY(db.Execute(Sql::kIndustryInsert, {"Sector " + n, "Industry " + n, "/p/i" + n + ".html"}));
        QVERIFY(db.Execute(Sql::kSecurityInsert, {"Sector " + n, "Industry " + n, "Company " + n, "SYM" + n}));
    }
}
} // namespace

// Lets a QVariant hold an EView, which addColumn and QFETCH need. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(EView)

class DirectoryViewsTest : public QObject
{
    Q_OBJECT
private slots:
    void columns_data();
    void columns();
    void fillShowsTheTableWithCyclingMarkers_data();
    void fillShowsTheTableWithCyclingMarkers();
    void aViewOpenedEmptyHasColumnsAndNoRows();
    void aSingleClickDoesNotSelectADoubleClickDoes();
};

void DirectoryViewsTest::columns_data()
{
    QTest::addColumn<EView>("view");
    QTest::addColumn<QStringList>("headings");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("sectors") << kSectors << QStringList{"SECTOR"} << QList<int>{150};
    QTest::newRow("industries") << kIndustries << QStringList{"SECTOR", "INDUSTRY"} << QList<int>{150, 250};
    QTest::newRow("securities") << kSecurities << QStringList{"SECTOR", "INDUSTRY", "COMPANY", "SECURITY"}
                                << QList<int>{125, 200, 200, 100};
}

void DirectoryViewsTest::columns()
{
    QFETCH(EView, view);
    QFETCH(QStringList, headings);
    QFETCH(QList<int>, widths);
    CGuiFixture f;
    auto list = MakeView(view, f.services);
    // The model has eight columns whichever view is shown. Those without a heading are kept at
    // width 0: for industries, columns 0 and 1 are 150 and 250 wide and 2 to 7 are hidden that
    // way.
    QCOMPARE(list->model()->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        const QString heading = i < headings.size() ? headings[i] : QString();
        QCOMPARE(list->model()->headerData(i, Qt::Horizontal).toString(), heading);
        QCOMPARE(list->horizontalHeader()->sectionSize(i), i < widths.size() ? widths[i] : 0);
        // The role's value can carry vertical flags too, so only the horizontal part is compared.
        const int alignment = list->model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
        QCOMPARE(alignment & Qt::AlignHorizontal_Mask, int(Qt::AlignLeft));
    }
}

void DirectoryViewsTest::fillShowsTheTableWithCyclingMarkers_data()
{
    QTest::addColumn<EView>("view");
    QTest::addColumn<QStringList>("row5"); // the sixth row's columns
    QTest::newRow("sectors") << kSectors << QStringList{"Sector 5"};
    QTest::newRow("industries") << kIndustries << QStringList{"Sector 5", "Industry 5"};
    QTest::newRow("securities") << kSecurities << QStringList{"Sector 5", "Industry 5", "Company 5", "SYM5"};
}

void DirectoryViewsTest::fillShowsTheTableWithCyclingMarkers()
{
    QFETCH(EView, view);
    QFETCH(QStringList, row5);
    CGuiFixture f;
    FillTables(f.db);
    auto list = MakeView(view, f.services);
    // Attached before Fill so that it also checks the signals the model sends while rows arrive.
    QAbstractItemModelTester tester(list->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    list->Fill();
    QAbstractItemModel* model = list->model();
    QCOMPARE(model->rowCount(), 8);
    for (int column = 0; column < 8; ++column) {
        const QString expected = column < row5.size() ? row5[column] : QString();
        QCOMPARE(model->index(5, column).data().toString(), expected);
    }
    QList<int> images;
    for (int row = 0; row < 8; ++row) {
        images << model->index(row, 0).data(CHeadlineListModel::kImageRole).toInt();
    }
    // The marker is the row number modulo 7, so row 7 gets 0 again.
    QCOMPARE(images, (QList<int>{0, 1, 2, 3, 4, 5, 6, 0}));
}

void DirectoryViewsTest::aViewOpenedEmptyHasColumnsAndNoRows()
{
    CGuiFixture f;
    // The tables have rows, so the empty view below comes from not calling Fill and not from an
    // empty database.
    FillTables(f.db);
    ViewSecurityList list(f.services);
    QCOMPARE(list.model()->rowCount(), 0);
    QCOMPARE(list.model()->columnCount(), 8);
}

void DirectoryViewsTest::aSingleClickDoesNotSelectADoubleClickDoes()
{
    CGuiFixture f;
    FillTables(f.db);
    ViewIndustryList list(f.services);
    list.Fill();
    list.resize(700, 300);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // Row 1 is selected in code first, so a single click that selects another row or clears the
    // selection would be noticed.
    list.selectRow(1);
    // The point is in viewport coordinates, which is why the clicks go to the viewport: x 100 lies
    // in the first column, 150 wide, and y halfway down row 4.
    const QPoint onRow4(100, list.rowViewportPosition(4) + list.rowHeight(4) / 2);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onRow4);
    QVERIFY(list.selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(!list.selectionModel()->isRowSelected(4, QModelIndex()));

    QTest::mouseDClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, onRow4);
    QVERIFY(list.selectionModel()->isRowSelected(4, QModelIndex()));
    QVERIFY(!list.selectionModel()->isRowSelected(1, QModelIndex()));
    QVERIFY(SaveShot(list.viewport()->grab(), "lists-industries.png"));
}

QTEST_MAIN(DirectoryViewsTest)
#include "DirectoryViewsTest.moc"
