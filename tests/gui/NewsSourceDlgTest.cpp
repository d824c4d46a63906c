/*
 * Drives the news source dialog through its own widgets and checks the outcome in two places: what
 * the list displays and what the database or profile holds. Tests get the widgets from Find, act
 * by clicks, keys or setText, then compare with Shown and Stored. Each test builds its own
 * CGuiFixture, and the exact comparisons rely on it starting with no stored sources. Tests that
 * need existing sources insert them before constructing the dialog.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "core/headlines/SourceFilter.h"
#include "core/storage/TableOps.h"
#include "gui/dialogs/NewsSourceDlg.h"

namespace {
using CStrings = std::vector<std::string>;

// The pointers belong to the dialog's object tree, so a view must not outlive the dialog it was
// taken from.
struct CSourceView
{
    QLineEdit* edit;
    QListWidget* list;
    QPushButton* add;
    QPushButton* remove;
    QPushButton* ok;
};

// findChild matches both type and object name and returns null otherwise, so these names must stay
// in step with the dialog's.
CSourceView Find(QDialog& dialog)
{
    return {dialog.findChild<QLineEdit*>("sourceEdit"), dialog.findChild<QListWidget*>("sourceList"),
            dialog.findChild<QPushButton*>("addButton"), dialog.findChild<QPushButton*>("removeButton"),
            dialog.findChild<QPushButton*>("okButton")};
}

// Sorting makes comparisons independent of query order. Expected lists must follow std::string
// order: spaces first, then capitals, then lowercase.
CStrings Stored(CDatabase& db)
{
    CStrings sources = FillNewsSourceList(db);
    std::sort(sources.begin(), sources.end());
    return sources;
}

} // namespace

// Qt Test runs private slots as tests, so a new test has to be declared in that section.
class NewsSourceDlgTest : public QObject
{
    Q_OBJECT
private slots:
    void templateTexts();
    void useSettingIsShownAndStoredAtOnce();
    void emptyAddAndUnselectedRemoveDoNothing();
    void escapeAddsAndDoesNotClose();
    void okAndEnterClose();
    void listIsSortedAndSourcesStoredAsTyped();
    void removeTakesOnlyTheExactText();
    void screenshot();
};

void NewsSourceDlgTest::templateTexts()
{
    CGuiFixture f;
    CNewsSourceDlg dialog(f.services);
    const CSourceView v = Find(dialog);
    QCOMPARE(dialog.windowTitle(), QString("News Source"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QCOMPARE(v.add->text(), QString("Add"));
    QCOMPARE(v.remove->text(), QString("Remove"));
    QCOMPARE(v.ok->text(), QString("OK"));
    QVERIFY(v.ok->isDefault());
    QCOMPARE(dialog.findChild<QLabel*>("noteLabel")->text(), QString("Listed sources:"));
}

void NewsSourceDlgTest::useSettingIsShownAndStoredAtOnce()
{
    CGuiFixture f;
    {
        // The inner scope destroys this dialog before the next one is built, so index 2 can only
        // come back from the stored profile.
        CNewsSourceDlg dialog(f.services);
        auto* use = dialog.findChild<QComboBox*>("useCombo");
        QVERIFY(use);
        QCOMPARE(use->count(), 3);
        QCOMPARE(use->currentIndex(), 0); // kept for reference, as before
        QCOMPARE(use->itemText(1), QString("the only providers shown and alerted"));
        use->setCurrentIndex(2);
        // setCurrentIndex does not emit activated, which Qt reserves for user choices, so it is
        // emitted by hand.
        emit use->activated(2);
        QCOMPARE(ReadSourceUse(f.qtProfile), ESourceUse::Muted);
        QTest::keyClick(&dialog, Qt::Key_Escape); // Add with an empty edit: nothing, the setting stays
    }
    CNewsSourceDlg again(f.services);
    QCOMPARE(again.findChild<QComboBox*>("useCombo")->currentIndex(), 2);
    // The combo has entries 0 to 2, so 7 matches none and the dialog must fall back to index 0.
    f.qtProfile.SetInt("NewsSource", "Use", 7);
    CNewsSourceDlg unknown(f.services);
    QCOMPARE(unknown.findChild<QComboBox*>("useCombo")->currentIndex(), 0);
}

void NewsSourceDlgTest::emptyAddAndUnselectedRemoveDoNothing()
{
    CGuiFixture f;
    f.db.Execute(Sql::kSourceInsert, {"Reuters"});
    CNewsSourceDlg dialog(f.services);
    Show(dialog);
    const CSourceView v = Find(dialog);
    v.add->click();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    v.remove->click();
    QCOMPARE(Shown(v.list), QStringList{"Reuters"});
    QCOMPARE(Stored(f.db), CStrings{"Reuters"});
    QVERIFY(dialog.isVisible());
}

void NewsSourceDlgTest::escapeAddsAndDoesNotClose()
{
    CGuiFixture f;
    CNewsSourceDlg dialog(f.services);
    Show(dialog);
    const CSourceView v = Find(dialog);
    QTest::keyClicks(v.edit, "Business Wire");
    // A plain QDialog would reject and hide on Escape; here the key must act as Add instead.
    QTest::keyClick(v.edit, Qt::Key_Escape);
    QVERIFY(dialog.isVisible());
    QCOMPARE(Shown(v.list), QStringList{"Business Wire"});
    QCOMPARE(Stored(f.db), CStrings{"Business Wire"});
    QCOMPARE(v.edit->text(), QString("Business Wire")); // the edit keeps its text
    // At most 63 characters are read from the edit.
    v.edit->setText(QString(80, 'w'));
    v.add->click();
    QCOMPARE(Stored(f.db), (CStrings{"Business Wire", std::string(63, 'w')}));
}

void NewsSourceDlgTest::okAndEnterClose()
{
    CGuiFixture f;
    CNewsSourceDlg byButton(f.services);
    Show(byButton);
    Find(byButton).ok->click();
    QVERIFY(!byButton.isVisible());
    QCOMPARE(byButton.result(), int(QDialog::Accepted));

    CNewsSourceDlg byEnter(f.services);
    Show(byEnter);
    // Text is left pending so that the empty store below proves Enter did not add it.
    QTest::keyClicks(Find(byEnter).edit, "AP");
    QTest::keyClick(Find(byEnter).edit, Qt::Key_Return);
    QVERIFY(!byEnter.isVisible());
    QCOMPARE(Stored(f.db), CStrings{}); // Enter closes; only Add and Escape add
}

void NewsSourceDlgTest::listIsSortedAndSourcesStoredAsTyped()
{
    CGuiFixture f;
    CNewsSourceDlg dialog(f.services);
    const CSourceView v = Find(dialog);
    for (const char* source : {"zacks", "PR Newswire", "  Market Wire ", "dow jones"}) {
        v.edit->setText(source);
        v.add->click();
    }
    // The list ignores case, putting "dow jones" before "PR Newswire", while Stored puts capital P
    // before lowercase d. Outer spaces survive in both.
    QCOMPARE(Shown(v.list), (QStringList{"  Market Wire ", "dow jones", "PR Newswire", "zacks"}));
    QCOMPARE(Stored(f.db), (CStrings{"  Market Wire ", "PR Newswire", "dow jones", "zacks"}));
}

void NewsSourceDlgTest::removeTakesOnlyTheExactText()
{
    CGuiFixture f;
    // The neighbours differ from "Reuters" only by a trailing space, a suffix or a leading space,
    // so trimmed or prefix matching would remove too much.
    for (const char* source : {"Reuters", "Reuters ", "Reuters Ltd", " Reuters"}) {
        f.db.Execute(Sql::kSourceInsert, {source});
    }
    CNewsSourceDlg dialog(f.services);
    const CSourceView v = Find(dialog);
    const int row = static_cast<int>(Shown(v.list).indexOf("Reuters"));
    QVERIFY(row >= 0);
    v.list->setCurrentRow(row);
    v.remove->click();
    QCOMPARE(Stored(f.db), (CStrings{" Reuters", "Reuters ", "Reuters Ltd"}));
    QCOMPARE(v.list->count(), 3);
}

void NewsSourceDlgTest::screenshot()
{
    CGuiFixture f;
    for (const char* source : {"Reuters", "Business Wire", "PR Newswire", "Zacks", "Associated Press"}) {
        f.db.Execute(Sql::kSourceInsert, {source});
    }
    CNewsSourceDlg dialog(f.services);
    Show(dialog);
    Find(dialog).edit->setText("Dow Jones");
    // "Dow Jones" is typed but not added, so the image shows it in the edit beside five listed
    // sources. Only the save is checked, not the picture.
    QVERIFY(SaveShot(dialog.grab(), "dlg-newssource.png"));
}

QTEST_MAIN(NewsSourceDlgTest)
#include "NewsSourceDlgTest.moc"
