/*
 * Tests the row list view, its model, its delegate and the text helpers below them by feeding rows
 * in and checking pixels, selections, opened links and repaints. A slot ending in _data lists
 * cases as named columns, and its namesake fetches them by the same names and types. View tests
 * build a fresh CGuiFixture and a CRowListView on its services, fill the model and then show the
 * window. Pixels come from two sources: Rendered() paints the viewport anew, while the onScreen
 * lambdas copy what the screen holds, so comparing the two reveals a part that was not repainted.
 * Paint watchers go in after the first showing and must be taken out or cleared around grabs,
 * which paint as well.
 */
#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QtTest>
#include <memory>
#include <optional>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/headlines/NewsValue.h"
#include "gui/views/RowDelegate.h"
#include "gui/views/RowListView.h"
#include "gui/views/ShapedLine.h"

namespace {
// Takes the colour of the active palette group. The shading test compares with it without
// activating the window, so a selected row has to keep this colour there too.
QColor Highlight()
{
    return QApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Shows the view at a size wider than its columns and returns its viewport as drawn.
QImage Rendered(CRowListViewEx& view)
{
    // The size is set just on the first showing, so later calls give images of the same size that
    // can be compared. The columns add up to 60 + 90 + 670 + 200 = 1020 pixels, which leaves a
    // strip on the right where the tests check that a row's fill goes on to the edge.
    if (!view.isVisible()) {
        view.resize(1200, 260);
        view.show();
        // A window that is not exposed gives a warning and no failure, since the grab below paints
        // the viewport whether or not the screen shows it.
        if (!QTest::qWaitForWindowExposed(&view)) {
            qWarning("the list was not exposed");
        }
    }
    // grab() sends the viewport a paint of its whole area, so the image is right even where a
    // needed repaint was never asked for. It also reaches event filters on the viewport.
    return view.viewport()->grab().toImage();
}

// The y is in viewport coordinates and follows scrolling: a row at 44 that is 22 high gives 55.
// Callers use it both for mouse positions and as an image row, which agree at a device pixel ratio
// of 1.
int RowMiddle(const CRowListViewEx& view, int row)
{
    return view.rowViewportPosition(row) + view.rowHeight(row) / 2;
}

// The leftmost x in [from, to) of a dark (text) pixel on the row's middle line, or -1.
int FirstDarkX(const QImage& image, int y, int from, int to)
{
    // The limit of 128 passes over the row fills, grey 232 and white, and also over the faint
    // antialiased rim of a letter, so the x found can lie slightly right of where the glyph
    // begins.
    for (int x = from; x < to; ++x) {
        if (qGray(image.pixel(x, y)) < 128) {
            return x;
        }
    }
    // The ranges in textAlignment_data start above zero, so -1 for a cell without text fails there
    // instead of passing as a position.
    return -1;
}

// Counts the events of one type that reach what it watches.
class CEventCounter final : public QObject
{
public:
    // Does nothing until it is installed with installEventFilter(). Counting starts at that
    // moment, so installing it after the first showing leaves the first paints out.
    explicit CEventCounter(QEvent::Type type) : m_type(type) {}
    int Count() const { return m_count; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        m_count += event->type() == m_type ? 1 : 0;
        // False lets the event go on to the watched widget. With true the paint would be swallowed
        // and the list would stay undrawn.
        return false;
    }

private:
    QEvent::Type m_type;
    int m_count = 0;
};

// Keeps the region of every paint of what it watches.
class CPaintRecorder final : public QObject
{
public:
    // The union of the regions painted since the last Clear(), in the coordinates of the watched
    // widget. It tells where something was painted, not how often, because overlapping paints
    // merge.
    const QRegion& Painted() const { return m_painted; }
    void Clear() { m_painted = QRegion(); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            m_painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }

private:
    QRegion m_painted;
};

// The arguments come in another order than the fields: headline is second here but third in
// CListRow, after time. The link stays empty, so a test that needs one sets it on the result.
CListRow Row(const std::string& symbol, const std::string& headline, const std::string& time = "",
             const std::string& source = "", int image = 1)
{
    return CListRow{symbol, time, headline, source, image, ""};
}
} // namespace

// Qt Test runs the private slots in the order declared and pairs a _data slot with its test by
// name, so it does not matter that some pairs stand apart in the list. The class has no fields; a
// test keeps its state in locals and can run alone.
class RowListTest : public QObject
{
    Q_OBJECT
private slots:
    void shortenText_data();
    void shortenText();
    void aShapedLineDrawsAsDrawText_data();
    void aShapedLineDrawsAsDrawText();
    void rowsAreShadedAndTheSelectionReachesTheWindowEdge();
    void theTextBackgroundColourFillsTheOddRows();
    void aNewSelectionRepaintsBothRowsToTheEdgeWithAFocusFrame();
    void enterOpensTheCurrentRowsArticle_data();
    void enterOpensTheCurrentRowsArticle();
    void selectedRowsAsText();
    void textAlignment_data();
    void textAlignment();
    void columnsOfTheHeadlineView();
    void bytesAreShownAsUtf8ElseWindows1252();
    void modelPassesTheTester();
    void mainListKeepsTheNewestRows();
    void press_data();
    void press();
    void mainListGoesToTheViewInitialisedLastAndBackWhenItCloses();
    void aNarrowedColumnShortensItsTextsAgain();
    void rowsFasterThanTheScreenAreRepaintedTogether();
    void appendedRowsRepaintOnlyWhereTheyAre_data();
    void rowsLeavingTheTopMoveTheOthersAsDrawn_data();
    void rowsLeavingTheTopMoveTheOthersAsDrawn();
    void theOldestRowLeavesInPlace_data();
    void theOldestRowLeavesInPlace();
    void appendedRowsRepaintOnlyWhereTheyAre();
    void screenshot();
};

// The widths are given as text to be measured and not as numbers, so the cases hold whatever the
// application font is.
void RowListTest::shortenText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("head"); // the head whose width, with the margin and "...", is the width given
    QTest::addColumn<int>("extra");    // pixels added to or taken from that width
    QTest::addColumn<int>("margin");
    QTest::addColumn<QString>("expected");

    const QString text = "Quarterly results beat estimates";
    QTest::newRow("fits exactly") << text << QString() << 0 << 12 << text;
    // The width is that of "AB" plus 4, less 1. "AB" no longer fits, so the second letter gives
    // way to the dots. The first letter stays even if "A..." is itself wider than the space.
    QTest::newRow("one pixel short") << "AB" << QString() << -1 << 4 << "A...";
    QTest::newRow("head fits exactly") << text << "Quarterly" << 0 << 12 << "Quarterly...";
    // One pixel less than "Quarterly", the dots and 12 need, so the y goes too and "Quarterl..."
    // is left. With the case above this pins the limit to the exact pixel.
    QTest::newRow("head one pixel short") << text << "Quarterly" << -1 << 12 << "Quarterl...";
    QTest::newRow("label margin") << text << "Quarterly r" << 0 << 4 << "Quarterly r...";
    // An extra of -10000 is a marker for width 0 and is not subtracted. Even with no room the
    // result keeps one character and the dots, so a cell with text never looks empty.
    QTest::newRow("narrower than one character") << text << QString() << -10000 << 12 << "Q...";
    QTest::newRow("zero width") << "AB" << QString() << -10000 << 4 << "A...";
    // Empty text stays empty: the dots stand for something cut off, and here nothing was.
    QTest::newRow("empty text") << QString() << QString() << -10000 << 12 << QString();
    QTest::newRow("one character too wide") << "W" << QString() << -10000 << 12 << "W...";
}

void RowListTest::shortenText()
{
    QFETCH(QString, text);
    QFETCH(QString, head);
    QFETCH(int, extra);
    QFETCH(int, margin);
    QFETCH(QString, expected);
    const QFontMetrics metrics(QApplication::font());
    int width = 0;
    // Tested first, because the marker rows have an empty head as well and would otherwise take
    // the next branch and get a large negative width.
    if (extra <= -10000) {
        width = 0;
    } else if (head.isEmpty()) {
        // Without a head the whole text is measured and no room is added for dots, which gives the
        // limit at which nothing needs cutting.
        width = metrics.horizontalAdvance(text) + margin + extra;
    } else {
        width = metrics.horizontalAdvance(head) + margin + metrics.horizontalAdvance("...") + extra;
    }
    QCOMPARE(ShortenText(text, width, margin, metrics), expected);
}

// Crosses 9 texts, 3 alignments, 3 scales, 2 widths and 2 directions into 324 rows. The texts are
// those where shaping can go wrong: ligatures, kerning, marks, mixed direction, and spaces or
// breaks that a single line has to handle.
void RowListTest::aShapedLineDrawsAsDrawText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("width");
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("direction"); // the painter's: a widget's is left to right, an image's automatic

    const struct
    {
        const char* name;
        QString text;
    } texts[] = {
        {"plain", "IBM beats estimates, shares rise"},
        {"accents and quotes", QString::fromUtf8("Caf\u00e9 \u20ac \u201cquoted\u201d \u2014 na\u00efve")},
        {"ligatures and kerning", "Office efficiency: AVAWAY ffi fl"},
        {"right to left inside",
         QString::fromUtf8("Shares \u05e9\u05dc\u05d5\u05dd up \u0645\u0631\u062d\u0628\u0627")},
        {"combining marks", QString::fromUtf8("e\u0301 a\u0308 n\u0303")},
        {"other scripts",
         QString::fromUtf8("\u65e5\u672c \u0420\u043e\u0441\u0441\u0438\u044f \u0395\u03bb\u03bb\u03ac\u03b4\u03b1")},
        {"spaces round it", "  9:30AM  "},
        {"a tab and a line break", "one\ttwo\nthree"},
        {"one character", "W"},
    };
    const struct
    {
        const char* name;
        int alignment;
    } alignments[] = {{"left", Qt::AlignLeft}, {"centred", Qt::AlignHCenter}, {"right", Qt::AlignRight}};
    for (const auto& text : texts) {
        for (const auto& alignment : alignments) {
            // At 1.5 a whole logical pixel can fall between device pixels: x = 31 becomes 46.5.
            // Rounding that differs from drawText would show up there and not at 1 or 2.
            for (qreal scale : {1.0, 1.5, 2.0}) {
                // An odd and an even width, so a centred text also falls between pixels.
                for (int width : {77, 250}) {
                    for (int direction : {int(Qt::LeftToRight), int(Qt::LayoutDirectionAuto)}) {
                        QTest::addRow("%s, %s, %d px, %g times, direction %d", text.name, alignment.name, width, scale,
                                      direction)
                            << text.text << alignment.alignment << width << scale << direction;
                    }
                }
            }
        }
    }
}

// Draws the same text once with drawText and once through CShapedLine and wants the two images
// equal to the pixel, so the shaped line can stand in for drawText without a visible change.
void RowListTest::aShapedLineDrawsAsDrawText()
{
    QFETCH(QString, text);
    QFETCH(int, alignment);
    QFETCH(int, width);
    QFETCH(qreal, scale);
    QFETCH(int, direction);
    QFont font = QApplication::font();
    font.setPointSize(8);
    // Both drawings go through this one lambda, so font, pen, direction, background and positions
    // are the same, and a difference in the images can come just from the draw call passed in.
    auto drawn = [&](auto draw) {
        // The image has 320 by 120 logical pixels at each scale; at 1.5 that is 480 by 180 real
        // ones. The device pixel ratio set next makes the painter work in logical coordinates.
        QImage image(QSize(320, 120) * scale, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(scale);
        image.fill(QColor(232, 232, 232));
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.setLayoutDirection(Qt::LayoutDirection(direction));
        // Whole pixels from the edges, as list cells are; one partly outside.
        for (QPoint at : {QPoint(6, 3), QPoint(31, 40), QPoint(-9, 80)}) {
            draw(painter, QRect(at, QSize(width, 17)));
        }
        return image;
    };
    // TextDontClip lets a text wider than the 77 pixel cell run out of it, and TextSingleLine
    // keeps the text with a tab and a line break on one line. The shaped line has to match both.
    const int flags = Qt::TextSingleLine | Qt::TextDontClip | Qt::AlignVCenter | alignment;
    const QImage expected = drawn([&](QPainter& painter, QRect rect) { painter.drawText(rect, flags, text); });
    std::optional<CShapedLine> line;
    const QImage shaped = drawn([&](QPainter& painter, QRect rect) {
        // Shaped on the first call, since it needs the painter's font and direction, and then
        // reused. The line made for the cell at (6, 3) is drawn again at (31, 40) and (-9, 80),
        // which shows that it does not depend on where it was first drawn.
        if (!line) {
            line.emplace(text, painter.font(), painter.layoutDirection(), rect.size(), Qt::Alignment(alignment));
        }
        line->Draw(painter, rect.topLeft());
    });
    // Guards the comparison below: two blank images would be equal as well. The drawn text must
    // differ from the bare background unless it consists of blanks.
    QVERIFY(expected != drawn([](QPainter&, QRect) {}) || text.trimmed().isEmpty());
    QCOMPARE(shaped, expected);
}

// Rows with empty symbol and headline are used so that no letter lies on the sampled pixels and
// each sample shows the pure fill.
void RowListTest::rowsAreShadedAndTheSelectionReachesTheWindowEdge()
{
    CGuiFixture f;
    CRowListView view(f.services);
    for (int i = 0; i < 6; ++i) {
        view.Model().AppendRow(Row("", ""));
    }
    view.selectRow(3);
    const QImage image = Rendered(view);
    const QColor grey(232, 232, 232);
    const QColor white = view.palette().color(QPalette::Base);
    // Five pixels from the edge is well past the 1020 pixels of columns, so this samples the part
    // of a row that belongs to no cell.
    const int pastColumns = image.width() - 5; // right of the last column
    for (int row = 0; row < 6; ++row) {
        const int y = RowMiddle(view, row);
        // The selection wins over the shading: row 3 is highlighted, rows 0, 2 and 4 are grey, and
        // rows 1 and 5 have the base colour.
        const QColor fill = row == 3 ? Highlight() : row % 2 == 0 ? grey : white;
        // The three samples are the left end of the label area, the EST column (60 to 150) and the
        // strip past the columns. Together they show one unbroken fill.
        QCOMPARE(QColor(image.pixel(CRowDelegate::kLabelLeft, y)), fill);
        QCOMPARE(QColor(image.pixel(100, y)), fill);
        QCOMPARE(QColor(image.pixel(pastColumns, y)), fill);
        // The marker image stands outside the highlight.
        QCOMPARE(QColor(image.pixel(0, y)), white);
    }
}

// The set colour takes the place of the base colour on odd rows and also reaches the window edge,
// while the grey of even rows stays as it was.
void RowListTest::theTextBackgroundColourFillsTheOddRows()
{
    CGuiFixture f;
    CRowListView view(f.services);
    for (int i = 0; i < 3; ++i) {
        view.Model().AppendRow(Row("", ""));
    }
    const QColor tint(200, 220, 255);
    view.SetTextBkColor(tint);
    const QImage image = Rendered(view);
    QCOMPARE(QColor(image.pixel(100, RowMiddle(view, 0))), QColor(232, 232, 232));
    QCOMPARE(QColor(image.pixel(100, RowMiddle(view, 1))), tint);
    QCOMPARE(QColor(image.pixel(image.width() - 5, RowMiddle(view, 1))), tint);
}

void RowListTest::aNewSelectionRepaintsBothRowsToTheEdgeWithAFocusFrame()
{
    CGuiFixture f;
    CRowListView view(f.services);
    for (int i = 0; i < 4; ++i) {
        view.Model().AppendRow(Row("IBM", "headline"));
    }
    // The image is dropped; the call is here to size and show the window, which must be up before
    // it can be activated.
    Rendered(view);
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const int pastColumns = view.viewport()->width() - 40;
    // Makes sure the sample point lies right of the last column. With wider columns the checks
    // below would look at a cell and prove nothing about the strip beyond.
    QVERIFY(pastColumns > view.horizontalHeader()->length());
    // What is on the screen: the parts Qt repainted, not a fresh rendering of the whole list.
    auto onScreen = [&] {
        // The screen grab covers the whole view, header and frame included. Cutting it at the
        // viewport's origin makes its pixels match viewport coordinates such as those of
        // RowMiddle().
        const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
        QImage shot = view.screen()->grabWindow(view.winId()).toImage();
        return shot.copy(QRect(origin, view.viewport()->size()));
    };
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(300, RowMiddle(view, 1)));
    // Retried, because a click merely schedules the repaint and the new colour reaches the screen
    // some turns of the event loop later.
    QTRY_COMPARE(QColor(onScreen().pixel(pastColumns, RowMiddle(view, 1))), Highlight());
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(300, RowMiddle(view, 2)));
    QTRY_COMPARE(QColor(onScreen().pixel(pastColumns, RowMiddle(view, 2))), Highlight());
    const QImage image = onScreen();
    // The row left keeps no strip of the highlight.
    QCOMPARE(QColor(image.pixel(pastColumns, RowMiddle(view, 1))), view.palette().color(QPalette::Base));
    // Row 1 is odd, so without the selection it goes back to the base colour. The point lies in
    // the EST column, which is empty here, so no text can cover it.
    QCOMPARE(QColor(image.pixel(100, RowMiddle(view, 1))), view.palette().color(QPalette::Base));
    // The focus frame: dots on the current row's top edge, also past the columns, after a mouse click.
    const int top = view.rowViewportPosition(2);
    int dots = 0;
    // Walks the top pixel line of row 2 from the end of the columns to just short of the right
    // edge and counts what is not highlight.
    for (int x = view.horizontalHeader()->length(); x < view.viewport()->width() - 2; ++x) {
        dots += QColor(image.pixel(x, top)) != Highlight() ? 1 : 0;
    }
    // Asking for more than 10 differing pixels keeps one or two stray ones from being taken for a
    // frame.
    QVERIFY2(dots > 10, qPrintable(QString::number(dots)));
    // And none on the row left.
    int left = 0;
    // Starts at the label area because the marker image to its left may have other colours. A
    // single pixel left over from the old frame makes the count fail.
    for (int x = CRowDelegate::kLabelLeft; x < view.viewport()->width() - 2; ++x) {
        left += QColor(image.pixel(x, view.rowViewportPosition(1))) != view.palette().color(QPalette::Base) ? 1 : 0;
    }
    QCOMPARE(left, 0);
}

void RowListTest::enterOpensTheCurrentRowsArticle_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("opens");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier) << 0 << true;
    // The keypad's Enter arrives with KeypadModifier set, so the view cannot simply demand that
    // there be no modifier. Ctrl, in the last row, does keep the article closed.
    QTest::newRow("Enter on the keypad") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << 0 << true;
    QTest::newRow("a row without a link") << int(Qt::Key_Return) << int(Qt::NoModifier) << 1 << false;
    QTest::newRow("with Ctrl") << int(Qt::Key_Return) << int(Qt::ControlModifier) << 0 << false;
}

// Row 0 has a link and row 1 has none, and the fixture's articles list shows which links were
// opened. An empty list is expected for the cases that must do nothing.
void RowListTest::enterOpensTheCurrentRowsArticle()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, row);
    QFETCH(bool, opens);
    CGuiFixture f;
    CRowListView view(f.services);
    CListRow linked = Row("IBM", "IBM beats estimates");
    linked.link = "http://127.0.0.1:8642/news/ibm/1.html";
    view.Model().AppendRow(linked);
    view.Model().AppendRow(Row("MSFT", "no link"));
    Rendered(view);
    view.setFocus();
    // Makes a cell of the NEWS column current, so Enter has to find the link through the row and
    // not through the cell's own text.
    view.setCurrentIndex(view.model()->index(row, 2));
    QTest::keyClick(&view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(f.articles, opens ? std::vector<std::string>{linked.link} : std::vector<std::string>{});
}

void RowListTest::selectedRowsAsText()
{
    CGuiFixture f;
    CRowListView view(f.services);
    // The literal is split after \x93 because a hex escape takes in as many hex digits as follow,
    // and the e of "estimates" is one.
    CListRow row = Row("IBM",
                       "IBM beats \x93"
                       "estimates\x94",
                       "9:30AM", "Reuters");
    row.link = "http://127.0.0.1:8642/news/ibm/1.html";
    view.Model().AppendRow(Row("MSFT", "first"));
    view.Model().AppendRow(row);
    // With nothing selected the text is empty, not a line of empty fields.
    QCOMPARE(view.SelectedRowsText(), QString());
    view.selectRow(1);
    // The fields are joined by tabs in column order with the link last. The two quote bytes come
    // out as Unicode quotes, so this is the decoded text and not the stored bytes.
    QCOMPARE(view.SelectedRowsText(), QString("IBM\t9:30AM\tIBM beats \u201Cestimates\u201D\tReuters\t"
                                              "http://127.0.0.1:8642/news/ibm/1.html"));
    // A row without a link ends in an empty field.
    view.selectRow(0);
    QCOMPARE(view.SelectedRowsText(), QString("MSFT\t\tfirst\t\t"));
}

void RowListTest::textAlignment_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("from"); // the text's first dark pixel lies in [from, to)
    QTest::addColumn<int>("to");

    // SYMBOL: 0..60, heading centred; EST: 60..150, centred; NEWS: 150..820, left.
    QTest::newRow("symbol left-aligned under a centred heading") << 0 << "IBM" << 20 << 26;
    // The middle of the EST column is 60 + 90 / 2 = 105. A narrow "1" centred there starts a
    // little left of it, inside 95 to 112.
    QTest::newRow("time centred") << 1 << "1" << 95 << 112;
    // This text is too wide for 90 pixels, so it is shortened and starts at the left: 60 plus an
    // inset of 6 gives 66. NEWS has the same inset, 150 + 6 = 156.
    QTest::newRow("shortened time left-aligned") << 1 << "12:00 AM 12:00 AM 12:00 AM" << 66 << 70;
    QTest::newRow("news left-aligned") << 2 << "Headline" << 156 << 160;
}

void RowListTest::textAlignment()
{
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(int, from);
    QFETCH(int, to);
    CGuiFixture f;
    CRowListView view(f.services);
    // One text for each of the four columns that have a width, with just the tested one filled, so
    // a dark pixel cannot come from a neighbour.
    std::vector<std::string> texts(4);
    texts[static_cast<std::size_t>(column)] = text.toStdString();
    // The image number is -1 here, unlike the default of 1 in Row(). Column 0 is scanned from its
    // left edge, where a dark marker would be found before the text.
    view.Model().AppendTexts(texts, -1);
    const QImage image = Rendered(view);
    const int left = view.columnViewportPosition(column);
    const int x = FirstDarkX(image, RowMiddle(view, 0), left, left + view.columnWidth(column));
    QVERIFY2(x >= from && x < to, qPrintable(QString("text starts at %1").arg(x)));
}

// The model has eight columns, but the last four have no heading and a width of 0, so they take no
// room on the screen.
void RowListTest::columnsOfTheHeadlineView()
{
    CGuiFixture f;
    CRowListView view(f.services);
    const QStringList headings{"SYMBOL", "EST", "NEWS", "SOURCE", "", "", "", ""};
    const QList<int> widths{60, 90, 670, 200, 0, 0, 0, 0};
    const QList<int> alignments{Qt::AlignHCenter, Qt::AlignHCenter, Qt::AlignLeft, Qt::AlignLeft};
    QCOMPARE(view.model()->columnCount(), 8);
    for (int i = 0; i < 8; ++i) {
        QCOMPARE(view.model()->headerData(i, Qt::Horizontal).toString(), headings[i]);
        QCOMPARE(view.horizontalHeader()->sectionSize(i), widths[i]);
        // The alignment list has four entries, so the check has to stop before the empty columns
        // or it would read past its end.
        if (i < 4) {
            // The role can carry vertical flags too. The mask leaves the horizontal part, which is
            // what the list above holds.
            const int alignment = view.model()->headerData(i, Qt::Horizontal, Qt::TextAlignmentRole).toInt();
            QCOMPARE(alignment & Qt::AlignHorizontal_Mask, alignments[i]);
        }
    }
    QVERIFY(!view.verticalHeader()->isVisible());
    QCOMPARE(view.selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view.selectionMode(), QAbstractItemView::SingleSelection);
    QVERIFY(!view.showGrid());
}

void RowListTest::bytesAreShownAsUtf8ElseWindows1252()
{
    CGuiFixture f;
    CRowListView view(f.services);
    view.Model().AppendRow(Row("AB", "Caf\xc3\xa9 \xe2\x82\xac"));         // UTF-8
    // The byte \xe9 followed by a space is not valid UTF-8, so the whole text is read as
    // Windows-1252: \x80 is the euro sign, \x93 and \x94 are quotes. \x81 has no character there
    // and comes through as U+0081.
    view.Model().AppendRow(Row("AB", "Caf\xe9 \x80 \x93quoted\x94 \x81")); // Windows-1252
    QCOMPARE(view.model()->index(0, 2).data().toString(), QString::fromUtf8("Café €"));
    QCOMPARE(view.model()->index(1, 2).data().toString(), QString::fromUtf8("Café € “quoted” \u0081"));
    // Text() gives back the bytes as they were put in. Decoding happens for display through
    // data(), so comparing texts by their bytes still works.
    QCOMPARE(view.Model().Text(1, 2), std::string("Caf\xe9 \x80 \x93quoted\x94 \x81"));
}

void RowListTest::modelPassesTheTester()
{
    // Three columns on purpose, while the rows below bring four texts. The surplus source must be
    // ignored and not upset the model.
    CHeadlineListModel model({{"SYMBOL", Qt::AlignHCenter, 60}, {"EST", Qt::AlignHCenter, 90}, {"", Qt::AlignLeft, 0}});
    // Attached before the first row, so it checks the model's signals and indexes on each change
    // from empty on. The QtTest mode turns a broken rule into a test failure.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 9; ++i) {
        model.AppendRow(Row("S" + std::to_string(i), "headline", "9:30AM", "source that has no column", i % 8));
    }
    QCOMPARE(model.rowCount(), 9);
    // Row 8 was given 8 % 8 = 0 as its image, so this also shows that image 0 is a value of its
    // own.
    QCOMPARE(model.index(8, 0).data(CHeadlineListModel::kImageRole).toInt(), 0);
    QVERIFY(model.index(3, 0).data(Qt::DecorationRole).value<QIcon>().isNull() == false);
    model.DeleteAll();
    QCOMPARE(model.RowCount(), 0);
    // One text for three columns: the missing ones read as empty. It also shows that the model
    // takes rows again after DeleteAll().
    model.AppendTexts({"only"}, 2);
    QCOMPARE(model.index(0, 1).data().toString(), QString());
}

void RowListTest::mainListKeepsTheNewestRows()
{
    CGuiFixture f;
    QCOMPARE(f.settings.mainListMaxRows, 5000);
    // Set before the view is made and initialised, so that the view's model is bounded from its
    // first row on.
    f.settings.mainListMaxRows = 3;
    CRowListView view(f.services);
    view.OnInitialUpdate();
    QAbstractItemModelTester tester(&view.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    for (int i = 0; i < 5; ++i) {
        view.Model().AppendRow(Row("S" + std::to_string(i), "headline " + std::to_string(i)));
    }
    // Of S0 to S4 the two oldest have gone, which leaves S2, S3 and S4 at rows 0 to 2.
    QCOMPARE(view.Model().RowCount(), 3);
    QCOMPARE(view.Model().Text(0, 0), std::string("S2"));
    QCOMPARE(view.Model().Text(2, 0), std::string("S4"));
    // Serials count from 1 and stay with their row while its index changes: S0 had serial 1 and is
    // gone, hence -1, and S4 has serial 5 and is now at row 2.
    QCOMPARE(view.Model().RowOfSerial(1), -1);
    QCOMPARE(view.Model().RowOfSerial(5), 2);
    // A lower bound trims at once; no bound keeps everything.
    view.Model().SetMaxRows(1);
    QCOMPARE(view.Model().Text(0, 0), std::string("S4"));
    // Zero means no bound. The one row left, S4, and the three added make 4.
    view.Model().SetMaxRows(0);
    for (int i = 5; i < 8; ++i) {
        view.Model().AppendRow(Row("S" + std::to_string(i), "headline"));
    }
    QCOMPARE(view.Model().RowCount(), 4);
}

void RowListTest::press_data()
{
    QTest::addColumn<bool>("linked");     // the row carries its own link
    QTest::addColumn<bool>("twin");       // an earlier row has the same symbol and headline and another link
    QTest::addColumn<QString>("symbol");  // the row's symbol
    QTest::addColumn<QByteArray>("text"); // the row's headline bytes
    QTest::addColumn<int>("x");
    QTest::addColumn<bool>("onRow");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<bool>("selects");

    const QByteArray headline = "IBM beats estimates";
    QTest::newRow("symbol of a linked row") << true << false << "IBM" << headline << 20 << true << true << true;
    // The clickable part runs from 0 to 64, a little past the 60 pixels of the symbol column. The
    // next case, at 65, selects the row but opens nothing.
    QTest::newRow("last pixel of the symbol") << true << false << "IBM" << headline << 64 << true << true << true;
    QTest::newRow("further right only selects") << true << false << "IBM" << headline << 65 << true << false << true;
    // On the symbol of a row without a link a press does nothing at all, not even select. At x =
    // 300 the same row is selected as usual.
    QTest::newRow("row without a link") << false << false << "IBM" << headline << 20 << true << false << false;
    QTest::newRow("row without a link, further right")
        << false << false << "IBM" << headline << 300 << true << false << true;
    QTest::newRow("same symbol and headline as an earlier row")
        << true << true << "IBM" << headline << 20 << true << true << true;
    // A view that looked the link up by symbol and headline would open the twin's here. Nothing
    // may open, because the pressed row has no link.
    QTest::newRow("without a link beside a linked twin")
        << false << true << "IBM" << headline << 20 << true << false << false;
    QTest::newRow("long symbol") << true << false << "ABCDEFGH" << headline << 20 << true << true << true;
    QTest::newRow("long headline") << true << false << "IBM" << QByteArray(300, 'x') << 20 << true << true << true;
    QTest::newRow("no row under the press") << true << false << "IBM" << headline << 20 << false << false << false;
}

void RowListTest::press()
{
    QFETCH(bool, linked);
    QFETCH(bool, twin);
    QFETCH(QString, symbol);
    QFETCH(QByteArray, text);
    QFETCH(int, x);
    QFETCH(bool, onRow);
    QFETCH(bool, opens);
    QFETCH(bool, selects);
    CGuiFixture f;
    const std::string url = "http://127.0.0.1:8642/news/ibm/1.html";
    const std::string other = "http://127.0.0.1:8642/news/ibm/2.html";
    // NEWS holds the headline under another link: the view opens the row's own, never a looked-up one.
    const std::string bytes = text.left(255).toStdString();
    QVERIFY(f.db.Execute(Sql::kNewsInsert, {symbol.toStdString(), NewsValue(bytes), other}));
    CRowListView view(f.services);
    // The first row carries the other link in either case, so opening the wrong row would leave
    // that link in articles and fail the comparison.
    CListRow first = twin ? Row(symbol.toStdString(), text.toStdString()) : Row("OTHER", "first row");
    first.link = other;
    view.Model().AppendRow(first);
    CListRow row = Row(symbol.toStdString(), text.toStdString(), "9:30AM", "Reuters");
    row.link = linked ? url : "";
    view.Model().AppendRow(row);
    QCOMPARE(view.Model().Link(1), row.link);
    Rendered(view);
    // Five row heights below row 1 there is nothing, as the list has two rows.
    const int y = onRow ? RowMiddle(view, 1) : RowMiddle(view, 1) + 5 * view.rowHeight(1);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, y));
    QCOMPARE(f.articles, opens ? std::vector<std::string>{url} : std::vector<std::string>{});
    QCOMPARE(view.selectionModel()->isRowSelected(1, QModelIndex()), selects);
    // Checked besides row 1 itself, so that a selection landing on some other row is caught when
    // none is expected.
    QCOMPARE(view.selectionModel()->hasSelection(), selects);
}

void RowListTest::mainListGoesToTheViewInitialisedLastAndBackWhenItCloses()
{
    CGuiFixture f;
    auto first = std::make_unique<CRowListView>(f.services);
    // Making a view does not register its model as the main list; OnInitialUpdate() does. The
    // second view below shows the same while a main list exists.
    QVERIFY(f.guiLists.MainList() == nullptr);
    first->OnInitialUpdate();
    QVERIFY(f.guiLists.MainList() == &first->Model());
    f.guiLists.MainList()->AppendRow(Row("A", "one"));

    auto second = std::make_unique<CRowListView>(f.services);
    QVERIFY(f.guiLists.MainList() == &first->Model()); // made, not yet initialised
    second->OnInitialUpdate();
    f.guiLists.MainList()->AppendRow(Row("B", "two"));
    // "two" went to the second view alone: the main list is one model at a time, and rows are not
    // copied to the earlier view.
    QCOMPARE(first->Model().RowCount(), 1);
    QCOMPARE(second->Model().RowCount(), 1);

    // Closing the owner hands the main list back to the view before it, which still has its row
    // "one", so "three" makes 2.
    second.reset();
    QVERIFY(f.guiLists.MainList() == &first->Model());
    f.guiLists.MainList()->AppendRow(Row("C", "three"));
    QCOMPARE(first->Model().RowCount(), 2);

    // Closing a view that no longer owns the main list leaves the main list alone.
    auto third = std::make_unique<CRowListView>(f.services);
    third->OnInitialUpdate();
    // The first view goes while the third owns the main list. When the third closes afterwards,
    // the result must be null and not a pointer to the first view's destroyed model.
    first.reset();
    QVERIFY(f.guiLists.MainList() == &third->Model());
    third.reset();
    QVERIFY(f.guiLists.MainList() == nullptr);
}

void RowListTest::aNarrowedColumnShortensItsTextsAgain()
{
    CGuiFixture f;
    auto filled = [&](CRowListView& view) {
        view.Model().AppendRow(
            Row("IBM", "IBM wins a cloud contract worth two billion dollars over ten years", "9:30AM"));
        return Rendered(view);
    };
    CRowListView view(f.services);
    // Drawn once at full width before narrowing, so a text shortened for 670 pixels and kept would
    // still be there to go wrong.
    const QImage wide = filled(view);
    view.setColumnWidth(2, 150);
    // The reference gets its narrow column before it has a row or has been drawn, so nothing from
    // another width can be left in it.
    CRowListView fresh(f.services);
    fresh.setColumnWidth(2, 150);
    const QImage narrow = filled(fresh);
    // Makes sure that narrowing changes the picture. If it did not, the last comparison would pass
    // without proving anything.
    QVERIFY(narrow != wide);
    QCOMPARE(Rendered(view), narrow);
}

void RowListTest::rowsFasterThanTheScreenAreRepaintedTogether()
{
    CGuiFixture f;
    CRowListView view(f.services);
    // With a bound of 5 most of the 200 rows also push one out at the top, so both kinds of change
    // have to be gathered into few repaints.
    view.Model().SetMaxRows(5);
    view.Model().AppendRow(Row("S", "first"));
    Rendered(view);
    CEventCounter paints(QEvent::Paint);
    view.viewport()->installEventFilter(&paints);
    const int rows = 200;
    for (int i = 0; i < rows; ++i) {
        view.Model().AppendRow(Row("S" + std::to_string(i), "headline " + std::to_string(i)));
        // Gives a pending repaint its chance after each row. A view that asked for one at once
        // each time would come near 200 paints, and fewer than 50 are allowed.
        QCoreApplication::processEvents();
    }
    QVERIFY2(paints.Count() < rows / 4, qPrintable(QString::number(paints.Count())));
    // Nothing is lost: the screen comes to show the last rows.
    auto onScreen = [&] {
        const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
        return view.screen()->grabWindow(view.winId()).toImage().copy(QRect(origin, view.viewport()->size()));
    };
    // Retried because the last repaint may still be held back when the loop ends. The screen has
    // to catch up without a further row to set it off.
    QTRY_COMPARE(onScreen(), view.viewport()->grab().toImage());
    QCOMPARE(view.model()->index(4, 0).data().toString(), QString("S199"));
}

void RowListTest::appendedRowsRepaintOnlyWhereTheyAre_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("appended");
    // Forty rows reach below the viewport, so the 20 new ones are out of sight and may repaint
    // nothing but move the scroll bar's range.
    QTest::newRow("below the rows shown") << 40 << 20;
    QTest::newRow("into the empty part") << 3 << 2;
    QTest::newRow("one by one into the empty part") << 3 << 1;
}

void RowListTest::appendedRowsRepaintOnlyWhereTheyAre()
{
    QFETCH(int, before);
    QFETCH(int, appended);
    CGuiFixture f;
    CRowListView view(f.services);
    for (int i = 0; i < before; ++i) {
        view.Model().AppendRow(Row("S" + std::to_string(i), "headline " + std::to_string(i)));
    }
    Rendered(view);
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    auto onScreen = [&] {
        const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
        return view.screen()->grabWindow(view.winId()).toImage().copy(QRect(origin, view.viewport()->size()));
    };
    QTRY_COMPARE(onScreen(), view.viewport()->grab().toImage());
    // The lower edge of the last row before the appends. What lies above must stay untouched, and
    // what lies below may be repainted.
    const int top = view.rowViewportPosition(before - 1) + view.rowHeight(before - 1);
    const QImage above = onScreen().copy(0, 0, view.viewport()->width(), qMin(top, view.viewport()->height()));
    const int maximum = view.verticalScrollBar()->maximum();
    // Grabbing the list paints it too: the paints are watched only between grabs.
    CPaintRecorder paints;
    view.viewport()->installEventFilter(&paints);
    for (int i = 0; i < appended; ++i) {
        view.Model().AppendRow(Row("N" + std::to_string(i), "new headline " + std::to_string(i)));
        QCoreApplication::processEvents();
    }
    // A pixel's repaint shows that the repaints asked for before it were done, or are held for a later one.
    const QRect probe(0, 0, 1, 1);
    view.viewport()->update(probe);
    QTRY_VERIFY(paints.Painted().contains(probe.topLeft()));
    // When the rows already fill the viewport, top lies beyond its height and the rectangle gets a
    // negative height. That makes an empty region, and the wait below is skipped.
    const QRegion newRows(QRect(0, top, view.viewport()->width(), view.viewport()->height() - top));
    if (!newRows.isEmpty()) {
        QTRY_VERIFY(paints.Painted().intersects(newRows));
    }
    view.viewport()->removeEventFilter(&paints);
    // Takes the permitted area and the probe pixel away from what was painted. A remainder means
    // that rows already on the screen were drawn again.
    QVERIFY2((paints.Painted() - newRows - probe).isEmpty(),
             qPrintable(QString("repainted %1 rows of %2")
                            .arg(paints.Painted().boundingRect().height() / view.rowHeight(0))
                            .arg(view.viewport()->height() / view.rowHeight(0))));
    QCOMPARE(view.model()->rowCount(), before + appended);
    if (top >= view.viewport()->height()) {
        // The scroll bar counts rows and not pixels, so 20 new rows raise its maximum by exactly
        // 20.
        QTRY_COMPARE(view.verticalScrollBar()->maximum(), maximum + appended);
    }
    QTRY_COMPARE(onScreen(), view.viewport()->grab().toImage());
    QCOMPARE(onScreen().copy(above.rect()), above);
}

// Batches of two and of one are kept apart because the shading alternates by row index. Moving up
// by two leaves a row its colour, while moving up by one swaps grey and white.
void RowListTest::rowsLeavingTheTopMoveTheOthersAsDrawn_data()
{
    QTest::addColumn<int>("batch");    // rows appended in one turn of the event loop
    QTest::addColumn<int>("selected"); // -1: none, the current row at the top
    QTest::newRow("two at a time, the current row at the top") << 2 << -1;
    QTest::newRow("two at a time, a row selected") << 2 << 12;
    QTest::newRow("one at a time, a row selected") << 1 << 12;
}

void RowListTest::rowsLeavingTheTopMoveTheOthersAsDrawn()
{
    QFETCH(int, batch);
    QFETCH(int, selected);
    CGuiFixture f;
    CRowListView view(f.services);
    // The list is filled to its bound, so from here on an appended row pushes out the oldest.
    view.Model().SetMaxRows(40);
    for (int i = 0; i < 40; ++i) {
        view.Model().AppendRow(Row("S" + std::to_string(i), "headline " + std::to_string(i)));
    }
    Rendered(view);
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    if (selected >= 0) {
        view.selectRow(selected);
    } else {
        // Making an index current selects it too. Clearing the selection afterwards leaves the row
        // current, which is the state wanted: a focus row with no highlight.
        view.setCurrentIndex(view.model()->index(0, 2));
        view.selectionModel()->clearSelection();
    }
    auto onScreen = [&] {
        const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
        return view.screen()->grabWindow(view.winId()).toImage().copy(QRect(origin, view.viewport()->size()));
    };
    QTRY_COMPARE(onScreen(), view.viewport()->grab().toImage());
    CPaintRecorder paints;
    int smallPaints = 0; // repaints of less than half the list
    view.viewport()->installEventFilter(&paints);
    const int rows = 10;
    for (int i = 0; i < rows; i += batch) {
        for (int j = i; j < i + batch; ++j) {
            view.Model().AppendRow(Row("N" + std::to_string(j), "new headline " + std::to_string(j)));
        }
        // Forgets the paints of the batch before. The event loop has not run since the appends, so
        // those of this batch are still to come.
        paints.Clear();
        const QSize all = view.viewport()->size();
        // When rows move up, the gap opens at the bottom of the viewport, so a paint that covers
        // its last line shows that the batch has been handled.
        QTRY_VERIFY(paints.Painted().contains(QPoint(all.width() / 2, all.height() - 1)));
        qint64 area = 0;
        // The rectangles of a region do not overlap, so their areas can simply be added up.
        for (const QRect& rect : paints.Painted()) {
            area += qint64(rect.width()) * rect.height();
        }
        // Counts a batch as small when it drew less than half of the viewport: for 1200 by 240
        // pixels that is under 144000. Such a batch moved the pixels already there and drew little
        // more than the new part.
        smallPaints += area < qint64(all.width()) * all.height() / 2 ? 1 : 0;
        if (batch % 2 == 0) {
            // An even number of rows moves the others at once: the screen is right between batches too.
            view.viewport()->removeEventFilter(&paints);
            QCOMPARE(onScreen(), view.viewport()->grab().toImage());
            view.viewport()->installEventFilter(&paints);
        }
    }
    view.viewport()->removeEventFilter(&paints);
    QTRY_COMPARE(onScreen(), view.viewport()->grab().toImage());
    if (selected >= 0) {
        // The selection goes with its headline: row 12 has moved up by the 10 rows added and is
        // now row 2.
        QVERIFY(view.selectionModel()->isRowSelected(selected - rows, QModelIndex()));
    }
    QCOMPARE(view.model()->index(39, 0).data().toString(), QString("N9"));
    // Required for even batches alone. After an odd move the shades are swapped, so nearly all
    // rows may need drawing again.
    if (batch % 2 == 0) {
        QVERIFY2(smallPaints > 0, "every repaint drew most of the list");
    }
}

// The expected rows are named by their S number, not by index, since the index shifts with each
// append. S12 after three appends is at row 9.
void RowListTest::theOldestRowLeavesInPlace_data()
{
    QTest::addColumn<int>("selected"); // -1: none, the current row at the top
    QTest::addColumn<int>("scrolled"); // the scroll bar's value
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("stillSelected"); // n of the row S<n> selected after; -1: none
    QTest::addColumn<int>("current");       // n of the current row S<n> after
    QTest::newRow("a selected row moves up with its headline") << 12 << 0 << 3 << 12 << 12;
    // When the selected row itself is dropped, selection and current row stay at the top and pass
    // to the headline that takes its place, here S1.
    QTest::newRow("the oldest row selected hands over to the next") << 0 << 0 << 1 << 1 << 1;
    QTest::newRow("scrolled down, the current row leaving") << -1 << 20 << 3 << -1 << 3;
    QTest::newRow("scrolled down, the selected row leaving") << 0 << 20 << 2 << 2 << 2;
}

void RowListTest::theOldestRowLeavesInPlace()
{
    QFETCH(int, selected);
    QFETCH(int, scrolled);
    QFETCH(int, appended);
    QFETCH(int, stillSelected);
    QFETCH(int, current);
    CGuiFixture f;
    CRowListView view(f.services);
    view.Model().SetMaxRows(40);
    for (int i = 0; i < 40; ++i) {
        view.Model().AppendRow(Row("S" + std::to_string(i), "headline " + std::to_string(i)));
    }
    // Attached once the list is full, so it watches the in-place moves, which must still keep the
    // model's rules.
    QAbstractItemModelTester tester(&view.Model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    Rendered(view);
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    if (selected >= 0) {
        view.selectRow(selected);
    } else {
        view.setCurrentIndex(view.model()->index(0, 2));
        view.selectionModel()->clearSelection();
    }
    // Scrolled after the row was made current, because that can itself scroll the list to the row.
    view.verticalScrollBar()->setValue(scrolled);
    // The bar limits a value to its range, so this shows that the list is long enough to be
    // scrolled by 20 rows.
    QCOMPARE(view.verticalScrollBar()->value(), scrolled);
    // The rows move up in place: a removal would have the list's header walk all its rows.
    QSignalSpy removed(&view.Model(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&view.Model(), &QAbstractItemModel::rowsInserted);
    for (int i = 0; i < appended; ++i) {
        view.Model().AppendRow(Row("N" + std::to_string(i), "new headline " + std::to_string(i)));
        QCoreApplication::processEvents();
    }
    // Neither signal may come: a full list keeps its 40 rows and their contents shift, so the row
    // count never changes on the way.
    QCOMPARE(removed.count() + inserted.count(), 0);
    QCOMPARE(view.Model().RowCount(), 40);
    QCOMPARE(view.Model().Text(0, 0), "S" + std::to_string(appended));
    QCOMPARE(view.Model().Text(39, 0), "N" + std::to_string(appended - 1));
    const std::vector<int> rows = SelectedRows(view);
    // The test turns a headline number into an index by taking off the rows dropped: 12 - 3 = 9 in
    // the first case, 1 - 1 = 0 in the second.
    QCOMPARE(rows, stillSelected < 0 ? std::vector<int>{} : std::vector<int>{stillSelected - appended});
    QCOMPARE(view.currentIndex().row(), current - appended);
    QCOMPARE(view.Model().Text(current - appended, 0), "S" + std::to_string(current));
    // Nothing scrolls the list to where the current row went.
    QCOMPARE(view.verticalScrollBar()->value(), scrolled);
    auto onScreen = [&] {
        const QPoint origin = view.viewport()->mapTo(&view, QPoint(0, 0));
        return view.screen()->grabWindow(view.winId()).toImage().copy(QRect(origin, view.viewport()->size()));
    };
    QTRY_COMPARE(onScreen(), view.viewport()->grab().toImage());
}

// Makes a picture to look at and checks merely that it could be saved. The rows vary on purpose:
// one headline of 200 wide letters that must be shortened, two forms of time, and images 0 to 3 in
// pairs.
void RowListTest::screenshot()
{
    CGuiFixture f;
    CRowListView view(f.services);
    const char* symbols[] = {"IBM", "IBM", "MSFT", "ORCL", "ORCL", "ORCL", "SAP", "ADBE"};
    for (int i = 0; i < 8; ++i) {
        view.Model().AppendRow(Row(symbols[i],
                                   i == 2 ? std::string(200, 'W')
                                          : "Headline number " + std::to_string(i) + " about the company's quarter",
                                   i % 3 ? "9:3" + std::to_string(i) + "AM" : "Dec 18", "Reuters", (i / 2) % 7));
    }
    view.selectRow(4);
    Rendered(view);
    // The window must be active and the list focused before the grab, so that the picture shows
    // the focus frame on row 4.
    view.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.setFocus();
    QTRY_VERIFY(view.hasFocus());
    // Grabs the view and not its viewport, so the column headings are in the picture too.
    QVERIFY(SaveShot(view.grab(), "lists-headlines.png"));
}

// Supplies main() with a QApplication, which the fonts, palettes and widgets used above need. The
// moc file is included after it because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(RowListTest)
#include "RowListTest.moc"
