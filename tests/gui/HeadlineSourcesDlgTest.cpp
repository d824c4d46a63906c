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

CSourcesView Find(QDialog& dialog)
{
    return {dialog.findChild<QListWidget*>("sourceList"), dialog.findChild<QPushButton*>("addButton"),
            dialog.findChild<QPushButton*>("editButton"), dialog.findChild<QPushButton*>("removeButton"),
            dialog.findChild<QLineEdit*>("symbolEdit"),   dialog.findChild<QPushButton*>("tryButton"),
            dialog.findChild<QLabel*>("tryResultLabel"),  dialog.findChild<QLineEdit*>("contactEdit"),
            dialog.findChild<QPushButton*>("okButton"),   dialog.findChild<QPushButton*>("cancelButton")};
}

std::vector<Qt::CheckState> Checks(QListWidget* list)
{
    std::vector<Qt::CheckState> states;
    for (int i = 0; i < list->count(); ++i) {
        states.push_back(list->item(i)->checkState());
    }
    return states;
}

bool Same(const CHeadlineSource& a, const CHeadlineSource& b)
{
    return a.name == b.name && a.urlTemplate == b.urlTemplate && a.kind == b.kind && a.enabled == b.enabled &&
           a.minIntervalSeconds == b.minIntervalSeconds;
}

bool SameList(const std::vector<CHeadlineSource>& a, const std::vector<CHeadlineSource>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), Same);
}

// Fills the edit dialog the next click opens, then presses its OK (or Cancel).
void WhenEditOpens(const std::function<void(QDialog&)>& fill, bool ok = true)
{
    QTimer::singleShot(0, [fill, ok] {
        auto* edit = qobject_cast<CHeadlineSourceEditDlg*>(qApp->activeModalWidget());
        QVERIFY(edit);
        fill(*edit);
        (ok ? edit->findChild<QPushButton*>("okButton") : edit->findChild<QPushButton*>("cancelButton"))->click();
    });
}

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

class HeadlineSourcesDlgTest : public QObject
{
    Q_OBJECT
private slots:
    void listShowsTheSourcesWithTheirSwitches();
    void addEditRemoveAndOkSave();
    void editDialogOffersOkOnlyForANameAndAWebTemplate_data();
    void editDialogOffersOkOnlyForANameAndAWebTemplate();
    void cancelChangesNothing();
};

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
    QVERIFY(dialog.findChild<QLabel*>("detailLabel")->text().contains("http://{quotehost}/q?s={symbol}&d=t"));
    v.list->setCurrentRow(1);
    QVERIFY(dialog.findChild<QLabel*>("detailLabel")->text().startsWith("RSS"));
}

void HeadlineSourcesDlgTest::addEditRemoveAndOkSave()
{
    CGuiFixture f;
    std::vector<CHeadlineSource> expected = DefaultHeadlineSources();
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);

    // Add: a feed of one's own.
    WhenEditOpens([](QDialog& edit) {
        edit.findChild<QLineEdit*>("nameEdit")->setText("My feed");
        edit.findChild<QLineEdit*>("urlEdit")->setText("https://feeds.example.test/{symbol_lower}.xml");
        QComboBox* kind = edit.findChild<QComboBox*>("kindCombo");
        kind->setCurrentIndex(kind->findText("Atom"));
        edit.findChild<QSpinBox*>("intervalSpin")->setValue(120);
    });
    v.add->click();
    expected.push_back({"My feed", "https://feeds.example.test/{symbol_lower}.xml", ESourceKind::Atom, true, 120});
    QCOMPARE(v.list->count(), int(expected.size()));
    QCOMPARE(v.list->currentRow(), int(expected.size()) - 1);
    QCOMPARE(v.list->currentItem()->checkState(), Qt::Checked);

    // An add left with Cancel adds nothing.
    WhenEditOpens([](QDialog& edit) { edit.findChild<QLineEdit*>("nameEdit")->setText("Dropped"); }, false);
    v.add->click();
    QCOMPARE(v.list->count(), int(expected.size()));

    // Edit: the bundled feed switched on, every 30 s, shown with its fields.
    v.list->setCurrentRow(1);
    WhenEditOpens([](QDialog& edit) {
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
    QCOMPARE(v.list->item(1)->checkState(), Qt::Checked);

    // The box alone switches a source: the quote page off.
    v.list->item(0)->setCheckState(Qt::Unchecked);
    expected[0].enabled = false;

    // Remove: the EDGAR preset.
    v.list->setCurrentRow(2);
    v.remove->click();
    expected.erase(expected.begin() + 2);
    QCOMPARE(v.list->count(), int(expected.size()));
    QCOMPARE(v.list->currentRow(), 2);

    // Nothing is stored before OK.
    QVERIFY(SameList(LoadHeadlineSources(f.db), DefaultHeadlineSources()));
    v.contact->setText(" ops@example.test\t");
    v.ok->click();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(SameList(LoadHeadlineSources(f.db), expected));
    QCOMPARE(f.services.profile.GetString("Settings", "Contact", "none"), std::string("ops@example.test"));

    // Shown again as saved.
    CHeadlineSourcesDlg again(f.services);
    QCOMPARE(Find(again).contact->text(), QString("ops@example.test"));
    QCOMPARE(Find(again).list->count(), int(expected.size()));
    QCOMPARE(Find(again).list->item(0)->checkState(), Qt::Unchecked);
}

void HeadlineSourcesDlgTest::editDialogOffersOkOnlyForANameAndAWebTemplate_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("offered");
    QTest::newRow("http") << "A"
                          << "http://{quotehost}/rss/{SYMBOL}" << true;
    QTest::newRow("https, upper-case scheme") << "A"
                                              << "HTTPS://example.test/{symbol}" << true;
    QTest::newRow("no name") << "  "
                             << "https://example.test/{symbol}" << false;
    QTest::newRow("no scheme") << "A"
                               << "example.test/{symbol}" << false;
    QTest::newRow("file") << "A"
                          << "file:///etc/passwd" << false;
    QTest::newRow("empty") << "A"
                           << "" << false;
}

void HeadlineSourcesDlgTest::editDialogOffersOkOnlyForANameAndAWebTemplate()
{
    QFETCH(QString, name);
    QFETCH(QString, url);
    QFETCH(bool, offered);
    CHeadlineSourceEditDlg edit(CHeadlineSource{});
    edit.findChild<QLineEdit*>("nameEdit")->setText(name);
    edit.findChild<QLineEdit*>("urlEdit")->setText(url);
    QCOMPARE(edit.findChild<QPushButton*>("okButton")->isEnabled(), offered);
    QCOMPARE(edit.findChild<QLabel*>("problemLabel")->text().isEmpty(), offered);
}

void HeadlineSourcesDlgTest::cancelChangesNothing()
{
    CGuiFixture f;
    f.services.profile.SetString("Settings", "Contact", "kept@example.test");
    CHeadlineSourcesDlg dialog(f.services);
    Show(dialog);
    const CSourcesView v = Find(dialog);
    QCOMPARE(v.contact->text(), QString("kept@example.test"));
    v.list->item(0)->setCheckState(Qt::Unchecked);
    v.list->item(3)->setCheckState(Qt::Checked);
    v.list->setCurrentRow(1);
    v.remove->click();
    v.contact->setText("other@example.test");
    v.cancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(SameList(LoadHeadlineSources(f.db), DefaultHeadlineSources()));
    QCOMPARE(f.services.profile.GetString("Settings", "Contact", ""), std::string("kept@example.test"));
}

QTEST_MAIN(HeadlineSourcesDlgTest)
#include "HeadlineSourcesDlgTest.moc"
