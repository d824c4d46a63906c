/*
 * Drives the headline sources dialog and its edit dialog by clicks, keys and direct widget
 * changes, finding the widgets by object name, then compares what they show with what
 * LoadHeadlineSources and the profile give back. Tests of the main dialog build a CGuiFixture of
 * their own, so stored sources and the contact start fresh. Tests that try a source start a local
 * CPageServer and set quoteHost to it before the dialog exists, which makes {quotehost} in the
 * templates resolve there. The edit dialog is modal, so its filling has to be queued before the
 * click that opens it.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>
#include <atomic>
#include <functional>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "PageServer.h"
#include "core/storage/TableOps.h"
#include "gui/dialogs/HeadlineSourceEditDlg.h"
#include "gui/dialogs/HeadlineSourcesDlg.h"

namespace {
// Borrowed pointers to the dialog's widgets: the dialog owns them, so a view must not be used
// after its dialog is destroyed. Find fills the fields by position, so their order here and there
// must agree.
struct CSourcesView
{
    QListWidget* list;
    QPushButton* add;
    QPushButton* edit;
    QPushButton* remove;
    QLineEdit* symbol;
    QPushButton* tryButton;
    QLabel* result;
    QLineEdit* contact;
    QPushButton* ok;
    QPushButton* cancel;
};

// Looks widgets up by object name. A name the dialog doesn't have gives a null pointer, which
// shows only when a test first uses it. Five of the fields are QPushButton pointers, so swapping
// two of them here would still compile and make a test press the wrong button.
CSourcesView Find(QDialog& dialog)
{
    return {dialog.findChild<QListWidget*>("sourceList"), dialog.findChild<QPushButton*>("addButton"),
            dialog.findChild<QPushButton*>("editButton"), dialog.findChild<QPushButton*>("removeButton"),
            dialog.findChild<QLineEdit*>("symbolEdit"),   dialog.findChild<QPushButton*>("tryButton"),
            dialog.findChild<QLabel*>("tryResultLabel"),  dialog.findChild<QLineEdit*>("contactEdit"),
            dialog.findChild<QPushButton*>("okButton"),   dialog.findChild<QPushButton*>("cancelButton")};
}

// Check states in row order, so they can be compared at once with the enabled flags of a source
// list.
std::vector<Qt::CheckState> Checks(QListWidget* list)
{
    std::vector<Qt::CheckState> states;
    for (int i = 0; i < list->count(); ++i) {
        states.push_back(list->item(i)->checkState());
    }
    return states;
}

// Equality over these five fields. A difference in a field not named here goes unnoticed by each
// test that uses SameList.
bool Same(const CHeadlineSource& a, const CHeadlineSource& b)
{
    return a.name == b.name && a.urlTemplate == b.urlTemplate && a.kind == b.kind && a.enabled == b.enabled &&
           a.minIntervalSeconds == b.minIntervalSeconds;
}

bool SameList(const std::vector<CHeadlineSource>& a, const std::vector<CHeadlineSource>& b)
{
    // The size test has to come first: this form of std::equal reads as many elements from b as a
    // has, and would run past the end of a shorter b.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same);
}

// Fills the edit dialog the next click opens, then presses its OK (or Cancel).
void WhenEditOpens(const std::function<void(QDialog&)>& fill, bool ok = true)
{
    // A zero timer fires only when an event loop runs. The click that follows opens a modal dialog
    // whose own loop fires it, so this must be called before the click, which returns once the
    // dialog is closed again. The lambda outlives this call and therefore holds fill and ok by
    // value.
    QTimer::singleShot(0, [fill, ok] {
        // The cast gives null when no modal window is up or another kind is. QVERIFY then leaves
        // only the lambda, not the test that queued it.
        auto* edit = qobject_cast<CHeadlineSourceEditDlg*>(qApp->activeModalWidget());
        QVERIFY(edit);
        fill(*edit);
        (ok ? edit->findChild<QPushButton*>("okButton") : edit->findChild<QPushButton*>("cancelButton"))->click();
    });
}

// Three complete items; the "Read 3 items" texts expected further down depend on that count.
const char* const kRss = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Site</title>
<item><title>IBM one</title><link>http://example.test/1</link><guid>1</guid></item>
<item><title>IBM two</title><link>http://example.test/2</link><guid>2</guid></item>
<item><title>IBM three</title><link>http://example.test/3</link><guid>3</guid></item>
</channel></rss>
)";
// Cut off inside its second item.
const char* const kTruncatedRss = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0"><channel><title>Site</title>
<item><title>IBM one</title><link>http://example.test/1</link><guid>1</guid></item>
<item><title>IBM tw)";
} // namespace

// QtTest runs the private slots in the order declared. A slot ending in _data isn't a test itself:
// it fills the table for the slot of the same name, which then runs once per row.
class HeadlineSourcesDlgTest : public QObject
{
    Q_OBJECT
private slots:
    void listShowsTheSourcesWithTheirSwitches();
    void addEditRemoveAndOkSave();
    void editDialogOffersOkOnlyForANameAndAWebTemplate_data();
    void editDialogOffersOkOnlyForANameAndAWebTemplate();
    void cancelChangesNothing();
    void tryTellsWhatThePageGave_data();
    void tryTellsWhatThePageGave();
    void tryKeepsTheWindowResponsiveAndCanBeLeft();
    void screenshot();
};

// Expects exactly the default sources, in their order, because a fresh fixture has none of its own
// stored. The expected names and switches are taken from DefaultHeadlineSources, so a new default
// needs no change here unless it moves the first two rows.
void HeadlineSourcesDlgTest::listShowsTheSourcesWithTheirSwitches()
{
    CGuiFixture f;
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Headline Sources"));
    QStringList names;
    std::vector<Qt::CheckState> expected;
    for (const CHeadlineSource& source : DefaultHeadlineSources()) {
        names << QString::fromStdString(source.name);
        expected.push_back(source.enabled ? Qt::Checked : Qt::Unchecked);
    }
    QCOMPARE(Shown(v.list), names);
    QCOMPARE(Checks(v.list), expected);
    QCOMPARE(expected.front(), Qt::Checked); // the quote page, as before
    QCOMPARE(v.list->currentRow(), 0);
    // The detail text shows the template as stored, with its placeholders not yet filled in.
    QVERIFY(dialog.findChild<QLabel*>("detailLabel")->text().contains("http://{quotehost}/q?s={symbol}&d=t"));
    // Moving the current row must refresh the detail text; row 1 is the bundled feed, whose text
    // begins with its kind.
    v.list->setCurrentRow(1);
    QVERIFY(dialog.findChild<QLabel*>("detailLabel")->text().startsWith("RSS"));
}

// Every step done in the dialog is repeated by hand on the expected list. The two are compared by
// list count and check state along the way, and field by field against the database after OK.
void HeadlineSourcesDlgTest::addEditRemoveAndOkSave()
{
    CGuiFixture f;
    std::vector<CHeadlineSource> expected = DefaultHeadlineSources();
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);

    // Add: a feed of one's own.
    WhenEditOpens([](QDialog& edit) {
        // Runs inside the edit dialog's modal loop, while the click on Add below is still waiting.
        // The kind is chosen by its text, so the order of the combo box doesn't matter.
        edit.findChild<QLineEdit*>("nameEdit")->setText("My feed");
        edit.findChild<QLineEdit*>("urlEdit")->setText("https://feeds.example.test/{symbol_lower}.xml");
        QComboBox* kind = edit.findChild<QComboBox*>("kindCombo");
        kind->setCurrentIndex(kind->findText("Atom"));
        edit.findChild<QSpinBox*>("intervalSpin")->setValue(120);
    });
    v.add->click();
    // Enabled is expected true although the lambda never touched the box: a new source starts
    // switched on. The 120 is the interval typed into the spin box.
    expected.push_back({"My feed", "https://feeds.example.test/{symbol_lower}.xml", ESourceKind::Atom, true, 120});
    QCOMPARE(v.list->count(), int(expected.size()));
    // The new source goes to the end of the list and becomes the current row.
    QCOMPARE(v.list->currentRow(), int(expected.size()) - 1);
    QCOMPARE(v.list->currentItem()->checkState(), Qt::Checked);

    // An add left with Cancel adds nothing.
    WhenEditOpens([](QDialog& edit) { edit.findChild<QLineEdit*>("nameEdit")->setText("Dropped"); }, false);
    v.add->click();
    QCOMPARE(v.list->count(), int(expected.size()));

    // Edit: the bundled feed switched on, every 30 s, shown with its fields.
    v.list->setCurrentRow(1);
    WhenEditOpens([](QDialog& edit) {
        // These comparisons run in the timer's lambda before anything is changed, so they prove
        // that the dialog was loaded from row 1 and not opened blank.
        QCOMPARE(edit.findChild<QLineEdit*>("nameEdit")->text(), QString("Bundled site RSS"));
        QCOMPARE(edit.findChild<QLineEdit*>("urlEdit")->text(), QString("http://{quotehost}/rss/{SYMBOL}"));
        QCOMPARE(edit.findChild<QComboBox*>("kindCombo")->currentText(), QString("RSS"));
        QVERIFY(!edit.findChild<QCheckBox*>("enabledCheck")->isChecked());
        edit.findChild<QCheckBox*>("enabledCheck")->setChecked(true);
        edit.findChild<QSpinBox*>("intervalSpin")->setValue(30);
    });
    v.edit->click();
    expected[1].enabled = true;
    expected[1].minIntervalSeconds = 30;
    // The list's own check box has to follow the switch made inside the edit dialog.
    QCOMPARE(v.list->item(1)->checkState(), Qt::Checked);

    // The box alone switches a source: the quote page off.
    v.list->item(0)->setCheckState(Qt::Unchecked);
    expected[0].enabled = false;

    // Remove: the EDGAR preset.
    v.list->setCurrentRow(2);
    // Removes the current row, index 2. The indexes 0 and 1 used before stay valid, since only
    // later rows move up.
    v.remove->click();
    expected.erase(expected.begin() + 2);
    QCOMPARE(v.list->count(), int(expected.size()));
    // The current row stays at 2, which is now the source that followed the removed one.
    QCOMPARE(v.list->currentRow(), 2);

    // Nothing is stored before OK.
    QVERIFY(SameList(LoadHeadlineSources(f.db), DefaultHeadlineSources()));
    v.contact->setText(" ops@example.test\t");
    v.ok->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(SameList(LoadHeadlineSources(f.db), expected));
    QCOMPARE(f.services.profile.GetString("Settings", "Contact", "none"), std::string("ops@example.test"));
    // The contact is handed on exactly once, by OK; the Add, Edit and Remove steps before it hand
    // on nothing.
    QCOMPARE(f.contacts, std::vector<std::string>{"ops@example.test"});

    // Shown again as saved.
    CHeadlineSourcesDlg again(f.services);
    // This dialog is never shown, so the field and the list must already be filled by its
    // constructor.
    QCOMPARE(Find(again).contact->text(), QString("ops@example.test"));
    QCOMPARE(Find(again).list->count(), int(expected.size()));
    QCOMPARE(Find(again).list->item(0)->checkState(), Qt::Unchecked);
}

// The offered column stands for two things at once: whether OK is enabled and whether the problem
// text is empty.
void HeadlineSourcesDlgTest::editDialogOffersOkOnlyForANameAndAWebTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("offered");
    QTest::newRow("http") << "A"
                          << "http://{quotehost}/rss/{SYMBOL}" << true;
    // The scheme is recognised in either case, so HTTPS passes as https does.
    QTest::newRow("https, upper-case scheme") << "A"
                                              << "HTTPS://example.test/{symbol}" << true;
    // Two blanks count as no name, although the field isn't empty.
    QTest::newRow("no name") << "  "
                             << "https://example.test/{symbol}" << false;
    QTest::newRow("no scheme") << "A"
                               << "example.test/{symbol}" << false;
    // Has a scheme, but only http and https templates are accepted.
    QTest::newRow("file") << "A"
                          << "file:///etc/passwd" << false;
    QTest::newRow("empty") << "A"
                           << "" << false;
}

// The dialog starts from an empty source and is never shown. Setting the two texts is enough to
// make it judge them again, without leaving a field or pressing a key.
void HeadlineSourcesDlgTest::editDialogOffersOkOnlyForANameAndAWebTemplate()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(bool, offered);
    CHeadlineSourceEditDlg edit(CHeadlineSource{});
    edit.findChild<QLineEdit*>("nameEdit")->setText(name);
    edit.findChild<QLineEdit*>("urlEdit")->setText(url);
    QCOMPARE(edit.findChild<QPushButton*>("okButton")->isEnabled(), offered);
    // The problem text is there exactly when OK is refused, so the user is told why the button is
    // grey.
    QCOMPARE(edit.findChild<QLabel*>("problemLabel")->text().isEmpty(), offered);
}

// Makes one change of each kind, a source switched off, one switched on, one removed and a new
// contact, and expects none of them to outlive Cancel.
void HeadlineSourcesDlgTest::cancelChangesNothing()
{
    CGuiFixture f;
    // Set before the dialog is built, because the constructor is what reads the contact into its
    // field.
    f.services.profile.SetString("Settings", "Contact", "kept@example.test");
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);
    QCOMPARE(v.contact->text(), QString("kept@example.test"));
    v.list->item(0)->setCheckState(Qt::Unchecked);
    // Must come before the removal below, while index 3 still counts the default list.
    v.list->item(3)->setCheckState(Qt::Checked);
    v.list->setCurrentRow(1);
    v.remove->click();
    v.contact->setText("other@example.test");
    v.cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(SameList(LoadHeadlineSources(f.db), DefaultHeadlineSources()));
    QCOMPARE(f.services.profile.GetString("Settings", "Contact", ""), std::string("kept@example.test"));
    // Cancel must not hand on a contact either, not even the old one.
    QVERIFY(f.contacts.empty());
}

// Each symbol picks the path the test's server answers in its own way, because the bundled feed's
// template ends in /rss/{SYMBOL}. The {url} in the expected text is replaced by the expanded
// address once the server's host is known.
void HeadlineSourcesDlgTest::tryTellsWhatThePageGave_data()
{
    QTest::addColumn<int>("row"); // 0 quote page, 1 bundled RSS
    QTest::addColumn<QString>("symbol");
    QTest::addColumn<QString>("expected"); // {url} is the address asked for
    // clang-format off
    QTest::newRow("three items")       << 1 << "ibm"    << "Read 3 items from {url}";
    // The server has a handler for FAIL which answers 503. NONE below has no handler at all, so
    // the 404 is the server's own.
    QTest::newRow("HTTP 503")          << 1 << "FAIL"   << "HTTP 503 from {url}";
    QTest::newRow("HTTP 404")          << 1 << "NONE"   << "HTTP 404 from {url}";
    // The first item is complete and counts. The second is cut off on the fourth line of the text,
    // which is the line the message names.
    QTest::newRow("cut off")           << 1 << "CUT"    << "Read 1 item from {url}, then: XML error at line 4";
    QTest::newRow("not a feed")        << 1 << "HTML"   << "Read 0 items from {url}, then: not an RSS feed";
    // The handler sleeps 1500 ms while the transfer timeout is set to 1 s, so the request gives up
    // first.
    QTest::newRow("time-out")          << 1 << "STALL"  << "Timed out asking {url}";
    QTest::newRow("nothing listening") << 1 << "CLOSED" << "Cannot connect to {url}";
    QTest::newRow("quote page")        << 0 << "IBM"    << "Read 3 items from {url}";
    // clang-format on
}

// Tries one source against a local server and checks the message shown. The request runs in the
// background, so the result may be read only after TryRunning turns false.
void HeadlineSourcesDlgTest::tryTellsWhatThePageGave()
{
    QFETCH(int, row);
    QFETCH(QString, symbol);
    QFETCH(QString, expected);
    CPageServer server;
    // Served in capitals only, while the first row types "ibm": the try succeeds because {SYMBOL}
    // puts the symbol in capitals.
    server.Serve("/rss/IBM", kRss);
    server.Serve("/rss/CUT", kTruncatedRss);
    server.Serve("/rss/HTML", "<html><body>no feed</body></html>");
    server.Handle("/rss/FAIL", [](const httplib::Request&, httplib::Response& response) {
        response.status = 503;
        response.set_content("busy", "text/plain");
    });
    server.Handle("/rss/STALL", [](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        response.set_content(kRss, "application/rss+xml");
    });
    server.Serve("/q", ReadFile(std::string(TALLYVANE_FIXTURES) + "/quotes/ibm.html"));
    CGuiFixture f;
    // CLOSED changes the host instead of the path: its request goes to an address where no server
    // answers, so it must fail on connecting.
    f.settings.quoteHost = symbol == "CLOSED" ? CPageServer::ClosedHost() : server.Host();
    f.settings.transferTimeoutSeconds = 1;
    f.services.profile.SetString("Settings", "Contact", "ops@example.test");
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);
    v.list->setCurrentRow(row);
    v.symbol->setText(symbol);
    // Enter in the symbol box tries, and leaves the dialog open.
    dialog.activateWindow();
    // Key events reach the symbol box only when its window is active and it has the focus, so both
    // are arranged before Return is pressed.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    v.symbol->setFocus();
    QTest::keyClick(v.symbol, Qt::Key_Return);
    QVERIFY(dialog.isVisible());
    // Expanded from the same template, symbol and host that the dialog uses, so the random port of
    // the server needs no special care.
    const QString url =
        QString::fromStdString(ExpandSourceUrl(DefaultHeadlineSources()[static_cast<std::size_t>(row)].urlTemplate,
                                               symbol.toStdString(), f.settings.quoteHost));
    expected.replace("{url}", url);
    // Keeps the event loop turning while it waits, which the dialog needs in order to take in the
    // answer.
    QTRY_VERIFY(!dialog.TryRunning());
    // Only the beginning is compared, since the message may go on with more detail; the full text
    // is printed when it differs.
    QVERIFY2(v.result->text().startsWith(expected), qPrintable(v.result->text()));
    QVERIFY(v.tryButton->isEnabled());
    // CLOSED is left out because its request never reached this server, so there is no user agent
    // to look at.
    if (row == 1 && symbol != "CLOSED") {
        // A feed is asked for as a Run asks: named with the contact, nothing stored or shown.
        QVERIFY(server.LastUserAgent().find("(+ops@example.test)") != std::string::npos);
    }
    QCOMPARE(f.guiLists.MainList(), nullptr);
    QVERIFY(SameList(LoadHeadlineSources(f.db), DefaultHeadlineSources()));
}

// Holds the server's answer back with a flag to prove two things: the dialog takes input while a
// try is running, and it can be closed without waiting for the answer.
void HeadlineSourcesDlgTest::tryKeepsTheWindowResponsiveAndCanBeLeft()
{
    CPageServer server;
    // Atomic because the test writes it on its own thread while the handler reads it on one of the
    // server's.
    std::atomic<bool> release{false};
    server.Handle("/rss/SLOW", [&](const httplib::Request&, httplib::Response& response) {
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        response.set_content(kRss, "application/rss+xml");
    });
    CGuiFixture f;
    f.settings.quoteHost = server.Host();
    {
        // The dialog lives in an inner block so that it is destroyed while the second answer is
        // still held back. A destructor that waited for the answer would be stuck, since the flag
        // is set only after the block.
        CHeadlineSourcesDlg dialog(f.services);
        Show(dialog);
        const CSourcesView v = Find(dialog);
        v.list->setCurrentRow(1);
        v.symbol->setText("SLOW");
        v.tryButton->click();
        // Waits until the request has arrived at the server. Only then is it certain that the try
        // is under way and held in the handler.
        QTRY_COMPARE(server.Paths().size(), size_t(1));
        // The answer is held back, and the window still takes input meanwhile.
        QVERIFY(dialog.TryRunning());
        QVERIFY(!v.tryButton->isEnabled());
        QVERIFY(v.result->text().startsWith("Trying http://" + QString::fromStdString(server.Host())));
        // Row 3 becomes current while row 1 is being tried; the result that arrives later is still
        // that of the source the try began with.
        v.list->setCurrentRow(3);
        QTest::keyClicks(v.contact, "me");
        QCOMPARE(v.contact->text(), QString("me"));
        release = true;
        QTRY_VERIFY(!dialog.TryRunning());
        QVERIFY(v.result->text().startsWith("Read 3 items"));

        // Left with Cancel while a second try waits: the dialog goes at once.
        release = false;
        v.list->setCurrentRow(1);
        v.tryButton->click();
        // The count goes on from the first try, so the second request makes it 2.
        QTRY_COMPARE(server.Paths().size(), size_t(2));
        v.cancel->click();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    // Lets the handler out of its loop. It must be set before the test ends, since the handler
    // returns only once it sees it.
    release = true;
    QVERIFY(SameList(LoadHeadlineSources(f.db), DefaultHeadlineSources()));
}

// Leaves a picture with every part of the dialog filled in: a checked feed, a symbol, a contact
// and a finished result. It fails only when the try doesn't end in time or the file can't be
// written.
void HeadlineSourcesDlgTest::screenshot()
{
    CPageServer server;
    server.Serve("/rss/IBM", kRss);
    CGuiFixture f;
    f.settings.quoteHost = server.Host();
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);
    v.list->setCurrentRow(1);
    v.list->item(1)->setCheckState(Qt::Checked);
    v.symbol->setText("IBM");
    v.contact->setText("ops@example.test");
    v.tryButton->click();
    // Without the wait the picture would show the "Trying" text instead of the result.
    QTRY_VERIFY(!dialog.TryRunning());
    QVERIFY(dialog.grab().save("/tmp/dlg-headlinesources.png"));
}

// Supplies main() with a QApplication. The .moc include has to follow because a Q_OBJECT class is
// declared in this .cpp and not in a header.
QTEST_MAIN(HeadlineSourcesDlgTest)
#include "HeadlineSourcesDlgTest.moc"
