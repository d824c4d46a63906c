/*
 * Exercises the About and Quick Start dialogs and the link label that both contain. Dialog tests
 * build a CGuiFixture for the services, settings, profile and prompter, act through clicks, key
 * presses or direct calls, then read back the widgets, the stored profile and the recorded
 * messages. Opening a link goes through static members of CLinkLabel, so a test swaps them before
 * it clicks: COpeners replaces the two opener functions, and one test changes the opener program's
 * name instead. A failed check returns at once from the function that holds it, so the statics are
 * put back by destructors.
 */
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/dialogs/AboutDlg.h"
#include "gui/dialogs/LinkLabel.h"
#include "gui/dialogs/QuickStartDlg.h"

namespace {
// A failed check in here leaves only this helper: the test is marked as failed, but its caller
// goes on with the next line.
void Show(QWidget& widget)
{
    widget.show();
    // show() only asks for the window; the clicks and key presses that follow need it to be on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(&widget));
}

// Whether the label as drawn holds at least one pixel of exactly that colour.
bool DrawnIn(CLinkLabel* label, const QColor& colour)
{
    // grab() paints the label afresh, so this sees what paintEvent really draws and not what the
    // palette promises.
    const QImage image = label->grab().toImage();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Antialiased edges blend with the background, so a match needs a pixel fully covered
            // by a stroke or the underline. Comparing rgb() leaves alpha and the colour's internal
            // format out of it.
            if (image.pixelColor(x, y).rgb() == colour.rgb()) {
                return true;
            }
        }
    }
    return false;
}

// Hover is simulated by an event sent straight to the label, so the result does not depend on
// where the real pointer is. sendEvent() returns after the label has handled it, and callers can
// check the new state at once.
void Enter(CLinkLabel* label)
{
    // The event wants the same point three times: relative to the label, to its window and to the
    // screen.
    QEnterEvent enter(QPointF(2, 2), label->mapTo(label->window(), QPointF(2, 2)), label->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(label, &enter);
}

void Leave(CLinkLabel* label)
{
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
}

// The openers the label tries in turn, recorded; each answers as told.
struct COpeners
{
    // With these defaults the first opener succeeds, so an entry in the browser list means that
    // the label asked further than it had to.
    bool desktopOpens = true;
    bool browserOpens = false;
    QList<QUrl> desktop;
    QList<QUrl> browser;

    // The hooks are static and hold this object's address: it must outlive each click made while
    // they are set and must not be copied or moved.
    COpeners()
    {
        CLinkLabel::s_openUrl = [this](const QUrl& url) {
            desktop << url;
            return desktopOpens;
        };
        CLinkLabel::s_openInBrowser = [this](const QUrl& url) {
            browser << url;
            return browserOpens;
        };
    }
    // Emptied even when a check ends the test early; otherwise the next opened link would call
    // into a destroyed object.
    ~COpeners()
    {
        CLinkLabel::s_openUrl = nullptr;
        CLinkLabel::s_openInBrowser = nullptr;
    }
};
} // namespace

// QTest runs each private slot as a test, except those ending in _data: these fill a table, and
// the slot of the same name then runs once per row.
class AboutQuickStartTest : public QObject
{
    Q_OBJECT
private slots:
    void aboutShowsItsTemplate();
    void aboutHasNoCloseBoxAndOkAndEscapeClose();
    void quickStartShowsItsTemplate();
    void hideChecksOnlyForOne_data();
    void hideChecksOnlyForOne();
    void escapeAndCloseBoxLeaveHide();
    void okStoresTheBoxEvenUnchanged();
    void linkColoursFollowHoverAndVisit();
    void linkFitsItsTextByAlignment_data();
    void linkFitsItsTextByAlignment();
    void clickOpensTheTarget();
    void failedOpenTriesTheBrowserThenReports();
    void theOpenerRunsWithoutBlockingAndItsFailureIsReported();
    void screenshots();
};

void AboutQuickStartTest::aboutShowsItsTemplate()
{
    CGuiFixture f;
    CAboutDlg dialog(f.services);
    QCOMPARE(dialog.windowTitle(), QString("About Tallyvane"));
    // The children are found by object name. findChild() gives null for an unknown name, so
    // renaming a widget in the dialog crashes the test here instead of failing a comparison.
    QCOMPARE(dialog.findChild<QLabel*>("versionLabel")->text(), QString("Tallyvane v1.10"));
    // Takes a year from 1900 to 2099 standing on its own: "2024" matches, "20245" does not because
    // of the word boundaries.
    QVERIFY(dialog.findChild<QLabel*>("yearLabel")->text().contains(QRegularExpression("\\b(19|20)\\d\\d\\b")));
    const QPixmap picture = dialog.findChild<QLabel*>("pictureLabel")->pixmap();
    QCOMPARE(picture.size(), QSize(400, 300));
    auto* link = dialog.findChild<CLinkLabel*>("linkLabel");
    QCOMPARE(link->text(), QString("Send Email to Corbanek"));
    QCOMPARE(link->LinkTarget(), QString::fromStdString("mailto:" + f.settings.supportAddress));
    // Mode 1 is kUnderlineAlways, which is why the font is underlined although nothing hovers over
    // the label.
    QCOMPARE(link->UnderlineMode(), 1);
    QVERIFY(link->font().underline());
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(dialog.findChild<QPushButton*>("okButton")->isDefault());
}

// One fresh dialog for each way out, as the two must end in different results: OK accepts, Escape
// rejects.
void AboutQuickStartTest::aboutHasNoCloseBoxAndOkAndEscapeClose()
{
    CGuiFixture f;
    {
        CAboutDlg dialog(f.services);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
        Show(dialog);
        dialog.findChild<QPushButton*>("okButton")->click();
        QVERIFY(!dialog.isVisible());
        // result() is an int and QCOMPARE wants both sides of one type, hence the cast of the
        // enum.
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
    {
        CAboutDlg dialog(f.services);
        Show(dialog);
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
}

void AboutQuickStartTest::quickStartShowsItsTemplate()
{
    CGuiFixture f;
    CQuickStartDlg dialog(f.services);
    QCOMPARE(dialog.windowTitle(), QString("Guide To Quick Start"));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.findChild<QLabel*>("headingLabel")->text(), QString("QUICK START GUIDE AVAILABLE HERE:"));
    QCOMPARE(dialog.findChild<QCheckBox*>("hideCheck")->text(), QString("Hide At Start"));
    QCOMPARE(dialog.findChild<QPushButton*>("okButton")->text(), QString("OK"));
    auto* link = dialog.findChild<CLinkLabel*>("linkLabel");
    QCOMPARE(link->text(), QString("Tallyvane Quick Start Guide"));
    // The host comes from the settings and only the path is fixed, so the link follows a changed
    // webHost.
    QCOMPARE(link->LinkTarget(), QString::fromStdString("http://" + f.settings.webHost + "/tallyvane/quickstart.htm"));
    QCOMPARE(link->UnderlineMode(), 1);
    QVERIFY(link->font().underline());
}

void AboutQuickStartTest::hideChecksOnlyForOne_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<bool>("checked");
    // An invalid QVariant stands for a profile without the entry: the test then stores nothing at
    // all.
    QTest::newRow("none") << QVariant() << false;
    QTest::newRow("1") << QVariant(1) << true;
    QTest::newRow("0") << QVariant(0) << false;
    // 2 and -1 show that the box is ticked for exactly 1 and not for just anything other than
    // zero.
    QTest::newRow("2") << QVariant(2) << false;
    QTest::newRow("-1") << QVariant(-1) << false;
    QTest::newRow("text") << QVariant("yes") << false;
}

void AboutQuickStartTest::hideChecksOnlyForOne()
{
    QFETCH(QVariant, stored);
    QFETCH(bool, checked);
    CGuiFixture f;
    if (stored.isValid()) {
        // Written before the dialog is built, because the box is checked right after construction.
        // Going through QSettings lets the "text" row store something that is not a number.
        f.qtProfile.Settings().setValue("QuickStart/Hide", stored);
    }
    CQuickStartDlg dialog(f.services);
    QCOMPARE(dialog.findChild<QCheckBox*>("hideCheck")->isChecked(), checked);
}

void AboutQuickStartTest::escapeAndCloseBoxLeaveHide()
{
    CGuiFixture f;
    // Both rounds share one fixture. The second still starts without a stored value, since the
    // first must not have written one.
    for (bool useCloseBox : {false, true}) {
        CQuickStartDlg dialog(f.services);
        Show(dialog);
        // The box is changed first, so a dialog that stored it on any kind of closing would be
        // caught below.
        dialog.findChild<QCheckBox*>("hideCheck")->click();
        if (useCloseBox) {
            dialog.close();
        } else {
            QTest::keyClick(&dialog, Qt::Key_Escape);
        }
        QVERIFY(!dialog.isVisible());
        QVERIFY(!f.qtProfile.Settings().contains("QuickStart/Hide"));
    }
}

void AboutQuickStartTest::okStoresTheBoxEvenUnchanged()
{
    CGuiFixture f;
    // 7 leaves the box unticked but differs from both values that OK writes. Finding 0 afterwards
    // therefore proves a write, though the box was never touched.
    f.qtProfile.SetInt("QuickStart", "Hide", 7);
    {
        CQuickStartDlg dialog(f.services);
        Show(dialog);
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The fallback of -1 tells a missing entry apart from a stored 0.
        QCOMPARE(f.qtProfile.GetInt("QuickStart", "Hide", -1), 0);
    }
    {
        // This dialog starts from the 0 stored above, so a single click ticks the box and OK must
        // store 1.
        CQuickStartDlg dialog(f.services);
        Show(dialog);
        dialog.findChild<QCheckBox*>("hideCheck")->click();
        dialog.findChild<QPushButton*>("okButton")->click();
        QCOMPARE(f.qtProfile.GetInt("QuickStart", "Hide", -1), 1);
    }
}

void AboutQuickStartTest::linkColoursFollowHoverAndVisit()
{
    // Must exist before OpenTarget() is called, or the label would try to open the address for
    // real.
    COpeners openers;
    QWidget parent;
    parent.resize(300, 80);
    auto* link = new CLinkLabel(&parent);
    link->setText("Tallyvane Quick Start Guide");
    link->setGeometry(10, 10, 250, 30);
    // Attach() shrinks the label to its text inside the geometry it has, so text and geometry are
    // set before it.
    link->Attach();
    link->SetLinkTarget("http://127.0.0.1:8642/tallyvane/quickstart.htm");
    link->SetUnderlineMode(CLinkLabel::kUnderlineAlways);
    Show(parent);

    struct CStep
    {
        const char* name;
        std::function<void()> act;
        QColor colour;
    };
    // The order matters, as each step starts from the state the last one left. Leaving gives blue
    // before the link is opened and purple after it, while hovering gives red in both cases.
    const CStep steps[] = {
        {"not yet opened", [] {}, QColor(0, 0, 238)},
        {"pointer over it", [&] { Enter(link); }, QColor(255, 0, 0)},
        {"pointer gone", [&] { Leave(link); }, QColor(0, 0, 238)},
        {"opened", [&] { link->OpenTarget(); }, QColor(85, 26, 139)},
        {"over it once visited", [&] { Enter(link); }, QColor(255, 0, 0)},
        {"gone once visited", [&] { Leave(link); }, QColor(85, 26, 139)},
    };
    for (const CStep& step : steps) {
        step.act();
        // Three views of one colour must agree: what the label reports, what its palette holds and
        // what is painted.
        QVERIFY2(link->TextColour() == step.colour, step.name);
        QVERIFY2(link->palette().color(QPalette::WindowText) == step.colour, step.name);
        QVERIFY2(DrawnIn(link, step.colour), step.name);
        QVERIFY2(link->font().underline(), step.name); // mode 1: underlined in every state
    }

    // Mode -1 underlines only while hovering.
    link->SetUnderlineMode(CLinkLabel::kUnderlineHover);
    // The pointer is away at this moment, so the change of mode alone must have removed the
    // underline.
    QVERIFY(!link->font().underline());
    Enter(link);
    QVERIFY(link->font().underline());
    Leave(link);
    QVERIFY(!link->font().underline());
    QVERIFY(!link->Hovering());
}

void AboutQuickStartTest::linkFitsItsTextByAlignment_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<int>("keptEdge"); // -1 left, 0 centre, 1 right
    QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignTop) << -1;
    QTest::newRow("centred") << int(Qt::AlignHCenter | Qt::AlignTop) << 0;
    QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignTop) << 1;
}

void AboutQuickStartTest::linkFitsItsTextByAlignment()
{
    QFETCH(int, alignment);
    QFETCH(int, keptEdge);
    QWidget parent;
    parent.resize(400, 100);
    // QRect counts inclusively: this box has its right edge at 20 + 300 - 1 = 319 and its centre
    // at (169, 39).
    const QRect laid(20, 10, 300, 60);
    for (const QString& text : {QString("Send Email to Corbanek"), QString("A rather longer link text than the box")}) {
        auto* link = new CLinkLabel(&parent);
        link->setText(text);
        link->setAlignment(Qt::Alignment(alignment));
        link->setGeometry(laid);
        link->Attach();
        const QRect fitted = link->geometry();
        // The expected size is measured with the underline on, whatever the label's own font shows
        // at this moment.
        QFont underlined = link->font();
        underlined.setUnderline(true);
        const QSize textSize = QFontMetrics(underlined).size(0, text);
        QCOMPARE(fitted.size(), textSize);
        QCOMPARE(fitted.top(), laid.top());
        switch (keptEdge) {
        case -1:
            QCOMPARE(fitted.left(), laid.left());
            break;
        case 0:
            // An odd remainder cannot be halved. A text 101 wide leaves 199 pixels, so it starts
            // at 119 or 120 and its centre falls on 169 or 170.
            QVERIFY(qAbs(fitted.center().x() - laid.center().x()) <= 1);
            break;
        default:
            // The right edge stays at 319, so a text 120 wide has to start at 200.
            QCOMPARE(fitted.right(), laid.right());
        }
        delete link;
    }

    // A vertically centred label keeps its middle.
    auto* middle = new CLinkLabel(&parent);
    middle->setText("Send Email to Corbanek");
    // Masking drops the AlignTop of the row, which would otherwise stand beside AlignVCenter as a
    // second vertical flag.
    middle->setAlignment((Qt::Alignment(alignment) & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    middle->setGeometry(laid);
    middle->Attach();
    QVERIFY(qAbs(middle->geometry().center().y() - laid.center().y()) <= 1);
}

void AboutQuickStartTest::clickOpensTheTarget()
{
    COpeners openers;
    CGuiFixture f;
    CQuickStartDlg dialog(f.services);
    Show(dialog);
    auto* link = dialog.findChild<CLinkLabel*>("linkLabel");
    // Clicks the middle of the label itself, which has been fitted to its text and may be smaller
    // than its place in the dialog.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // Comparing the whole list also catches a link that is opened twice by one click.
    QCOMPARE(openers.desktop,
             QList<QUrl>{QUrl("http://" + QString::fromStdString(f.settings.webHost) + "/tallyvane/quickstart.htm")});
    QVERIFY(openers.browser.isEmpty());
    QVERIFY(link->Visited());
    QVERIFY(f.prompter.messages.empty());
}

void AboutQuickStartTest::failedOpenTriesTheBrowserThenReports()
{
    COpeners openers;
    CGuiFixture f;
    CAboutDlg dialog(f.services);
    Show(dialog);
    auto* link = dialog.findChild<CLinkLabel*>("linkLabel");
    const QUrl mail("mailto:" + QString::fromStdString(f.settings.supportAddress));

    // No mail program, but the web browser takes the address.
    openers.desktopOpens = false;
    // Set after the dialog is built but before the click: the hooks read these flags when they are
    // called.
    openers.browserOpens = true;
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    QCOMPARE(openers.desktop, QList<QUrl>{mail});
    QCOMPARE(openers.browser, QList<QUrl>{mail});
    QVERIFY(link->Visited());
    QVERIFY(f.prompter.messages.empty());

    // Neither opens it: the message, and the label is no longer shown as visited.
    openers.browserOpens = false;
    // The recorded lists are not cleared, so from here on they hold both clicks; the checks below
    // look at the label and the message only.
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // The first click had set this to true, so the failure has to take it back.
    QVERIFY(!link->Visited());
    QCOMPARE(link->TextColour(), QColor(0, 0, 238));
    QCOMPARE(f.prompter.messages.size(), size_t(1));
    QCOMPARE(f.prompter.messages.front().first,
             std::string("Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
                         "filename extension."));
    QCOMPARE(f.prompter.messages.front().second, EPromptIcon::Exclamation);
    QVERIFY(dialog.isVisible());
}

void AboutQuickStartTest::theOpenerRunsWithoutBlockingAndItsFailureIsReported()
{
    CGuiFixture f;
    CAboutDlg dialog(f.services);
    Show(dialog);
    auto* link = dialog.findChild<CLinkLabel*>("linkLabel");
    struct CRestore
    {
        // Copies the program's name before the test changes it. The destructor puts it back even
        // if a check below returns early.
        QString opener = CLinkLabel::s_opener;
        ~CRestore() { CLinkLabel::s_opener = opener; }
    } restore;

    // The opener ends well: something took the link.
    CLinkLabel::s_opener = "true";
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // The answer comes with the end of the process, so the event loop has to run before the label
    // can change.
    QTRY_VERIFY(link->Visited());
    QVERIFY(f.prompter.messages.empty());

    // It fails, as xdg-open does when no browser is found: the click returns before the answer, then the message,
    // and the label is no longer shown as visited.
    CLinkLabel::s_opener = "false";
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // Must stand before the waiting check below, which runs the event loop and lets the failure
    // come in.
    QVERIFY(f.prompter.messages.empty());
    QTRY_COMPARE(f.prompter.messages.size(), size_t(1));
    QVERIFY(!link->Visited());
    QCOMPARE(f.prompter.messages.front().first,
             std::string("Unable to open hyperlink:\n\nThere is no application associated\nwith the given "
                         "filename extension."));
    QCOMPARE(f.prompter.messages.front().second, EPromptIcon::Exclamation);

    // No opener installed at all.
    CLinkLabel::s_opener = "no-such-opener-program";
    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    // A program that cannot be started is known at once: the second message is there without
    // waiting.
    QCOMPARE(f.prompter.messages.size(), size_t(2));
    QVERIFY(!link->Visited());
}

void AboutQuickStartTest::screenshots()
{
    CGuiFixture f;
    CAboutDlg about(f.services);
    Show(about);
    // The pictures are not compared with anything; the test fails only if one cannot be saved.
    QVERIFY(SaveShot(about.grab(), "dlg-about.png"));
    CQuickStartDlg quickStart(f.services);
    Show(quickStart);
    QVERIFY(SaveShot(quickStart.grab(), "dlg-quickstart.png"));
}

QTEST_MAIN(AboutQuickStartTest)
#include "AboutQuickStartTest.moc"
