#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include "GuiFixture.h"
#include "GuiTestSupport.h"
#include "gui/dialogs/NotificationDlg.h"
#include "core/headlines/SectorNames.h"
#include "core/storage/TableOps.h"

namespace {
using CStrings = std::vector<std::string>;

struct CNotificationView
{
    QRadioButton* on;
    QRadioButton* off;
    QSpinBox* interval;
    QLineEdit* phrase;
    QPushButton* add;
    QComboBox* sector;
    QPushButton* remove;
    QListWidget* list;
    QPushButton* ok;
};

CNotificationView Find(QDialog& dialog)
{
    return {dialog.findChild<QRadioButton*>("onRadio"),     dialog.findChild<QRadioButton*>("offRadio"),
            dialog.findChild<QSpinBox*>("intervalEdit"),    dialog.findChild<QLineEdit*>("phraseEdit"),
            dialog.findChild<QPushButton*>("addButton"),    dialog.findChild<QComboBox*>("sectorCombo"),
            dialog.findChild<QPushButton*>("removeButton"), dialog.findChild<QListWidget*>("phraseList"),
            dialog.findChild<QPushButton*>("okButton")};
}

void Select(QListWidget* list, const QString& text)
{
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == text) {
            list->setCurrentRow(i);
            return;
        }
    }
    QFAIL(qPrintable("not listed: " + text));
}

CStrings Sorted(CStrings texts)
{
    std::sort(texts.begin(), texts.end());
    return texts;
}
} // namespace

class NotificationDlgTest : public QObject
{
    Q_OBJECT
private slots:
    void templateTextsAndNoCloseBox();
    void emptyAddAndUnselectedRemoveDoNothing();
    void firstUseShowsTheButtonBarSector();
    void firstUseWithoutPrefsRowLeavesBothEmpty();
    void addPlacesSortedAndKeepsTheEdit();
    void removeDeletesTheSelectedPhraseOfTheBoxText();
    void typedSectorKeepsItsOwnPhrases();
    void choosingFromTheListReloadsWithoutActivating();
    void escapeStoresNothingButPhraseChangesStay();
    void okStoresAnIntervalInsideTheRange_data();
    void okStoresAnIntervalInsideTheRange();
    void okStoresSwitchAndSector();
    void screenshot();
};

void NotificationDlgTest::templateTextsAndNoCloseBox()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(dialog.windowTitle(), QString("Notification"));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(dialog.windowFlags() & Qt::WindowSystemMenuHint));
    QCOMPARE(v.on->text(), QString("On"));
    QCOMPARE(v.off->text(), QString("Off"));
    QCOMPARE(dialog.findChild<QLabel*>("intervalLabel")->text(), QString("Play  Sound  Every:"));
    QCOMPARE(dialog.findChild<QLabel*>("secondsLabel")->text(), QString("seconds"));
    QCOMPARE(v.add->text(), QString("Add"));
    QCOMPARE(v.remove->text(), QString("Remove"));
    QCOMPARE(v.ok->text(), QString("OK"));
    QVERIFY(v.ok->isDefault());
    QCOMPARE(v.sector->count(), kSectorCount);
    for (int i = 0; i < kSectorCount; ++i) {
        QCOMPARE(v.sector->itemText(i), QString(kSectorNames[i]));
    }
    QCOMPARE(v.sector->currentIndex(), -1);
    QCOMPARE(v.interval->minimum(), 5);
    QCOMPARE(v.interval->maximum(), 600);
    // Only the sector box's text field sits on the light grey.
    QCOMPARE(v.sector->lineEdit()->palette().color(QPalette::Base), QColor(235, 235, 235));
    QVERIFY(v.phrase->palette().color(QPalette::Base) != QColor(235, 235, 235));
}

void NotificationDlgTest::emptyAddAndUnselectedRemoveDoNothing()
{
    CGuiFixture f;
    AddPhrase(f.db, "Technology", "merger");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(Shown(v.list), QStringList{"merger"});

    v.add->click();
    v.remove->click();

    QCOMPARE(Shown(v.list), QStringList{"merger"});
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
    QCOMPARE(FillPhraseList(f.db, ""), CStrings{});
}

void NotificationDlgTest::firstUseShowsTheButtonBarSector()
{
    CGuiFixture f;
    f.db.Execute(Sql::kPrefsSectorUpdate, {"Financial"});
    AddPhrase(f.db, "Financial", "rate cut");
    AddPhrase(f.db, "Technology", "chip");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(v.sector->currentText(), QString("Financial"));
    QCOMPARE(v.sector->currentIndex(), -1);
    QCOMPARE(Shown(v.list), QStringList{"rate cut"});
    QVERIFY(v.on->isChecked());
    QCOMPARE(v.interval->value(), 10);
}

void NotificationDlgTest::firstUseWithoutPrefsRowLeavesBothEmpty()
{
    CGuiFixture f;
    QVERIFY(f.primary.Execute("DELETE FROM Prefs", {}));
    AddPhrase(f.db, "Technology", "chip");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    QCOMPARE(v.sector->currentText(), QString());
    QCOMPARE(v.list->count(), 0);
}

void NotificationDlgTest::addPlacesSortedAndKeepsTheEdit()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    for (const char* phrase : {"zeta", "Alpha", "beta", "beta"}) {
        v.phrase->setText(phrase);
        v.add->click();
    }
    // Sorted as a list box sorts, without letter case; a second "beta" is shown twice.
    QCOMPARE(Shown(v.list), (QStringList{"Alpha", "beta", "beta", "zeta"}));
    QCOMPARE(v.phrase->text(), QString("beta"));
    const CStrings stored = FillPhraseList(f.db, "Technology");
    QVERIFY(std::count(stored.begin(), stored.end(), "Alpha") == 1);
    QVERIFY(std::count(stored.begin(), stored.end(), "zeta") == 1);
    // Stored exactly as typed.
    v.phrase->setText("  Profit Warning ");
    v.add->click();
    QVERIFY(Sorted(FillPhraseList(f.db, "Technology")).front() == "  Profit Warning ");
}

void NotificationDlgTest::removeDeletesTheSelectedPhraseOfTheBoxText()
{
    CGuiFixture f;
    for (const char* phrase : {"merger", "buyback", "merger talks"}) {
        AddPhrase(f.db, "Technology", phrase);
    }
    AddPhrase(f.db, "Financial", "merger");
    CNotificationDlg dialog(f.services);
    const CNotificationView v = Find(dialog);
    Select(v.list, "merger");
    v.remove->click();
    QCOMPARE(Shown(v.list), (QStringList{"buyback", "merger talks"}));
    QCOMPARE(Sorted(FillPhraseList(f.db, "Technology")), (CStrings{"buyback", "merger talks"}));
    QCOMPARE(FillPhraseList(f.db, "Financial"), CStrings{"merger"});
    QCOMPARE(v.list->selectedItems().size(), 0);
}

void NotificationDlgTest::typedSectorKeepsItsOwnPhrases()
{
    CGuiFixture f;
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    v.sector->lineEdit()->selectAll();
    QTest::keyClicks(v.sector->lineEdit(), "My Watch List");
    QCOMPARE(v.sector->currentText(), QString("My Watch List"));
    // Typing does not reload: the Technology list of the opening stays until a choice or a change.
    v.phrase->setText("acquire");
    v.add->click();
    v.phrase->setText("recall");
    v.add->click();
    QCOMPARE(Sorted(FillPhraseList(f.db, "My Watch List")), (CStrings{"acquire", "recall"}));
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{});

    Select(v.list, "recall");
    v.remove->click();
    QCOMPARE(Shown(v.list), QStringList{"acquire"});

    QTest::keyClick(&dialog, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", "?"), std::string("My Watch List"));

    // A text longer than 63 characters is cut wherever the box is read.
    CNotificationDlg second(f.services);
    const CNotificationView w = Find(second);
    const QString longSector = QString(70, 'S');
    w.sector->setEditText(longSector);
    w.phrase->setText("x");
    w.add->click();
    QCOMPARE(FillPhraseList(f.db, std::string(63, 'S')), CStrings{"x"});
    second.accept();
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string(63, 'S'));
}

void NotificationDlgTest::choosingFromTheListReloadsWithoutActivating()
{
    CGuiFixture f;
    f.qtProfile.SetString("Notification", "Sector", "Technology");
    AddPhrase(f.db, "Technology", "chip");
    AddPhrase(f.db, "Financial", "rate cut");
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    QCOMPARE(Shown(v.list), QStringList{"chip"});

    v.sector->setFocus();
    for (int i = 0; i < 4; ++i) { // Basic Materials, Conglomerates, Consumer Goods, Financial
        QTest::keyClick(v.sector, Qt::Key_Down);
    }
    QCOMPARE(v.sector->currentText(), QString("Financial"));
    QCOMPARE(Shown(v.list), QStringList{"rate cut"});
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Technology"));

    QTest::keyClick(&dialog, Qt::Key_Escape);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Technology"));
}

void NotificationDlgTest::escapeStoresNothingButPhraseChangesStay()
{
    CGuiFixture f;
    f.qtProfile.SetInt("Notification", "Notify", 1);
    f.qtProfile.SetInt("Notification", "Delay", 30);
    f.qtProfile.SetString("Notification", "Sector", "Technology");
    AddPhrase(f.db, "Technology", "chip");
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    QCOMPARE(v.interval->value(), 30);

    v.off->click();
    v.interval->selectAll();
    QTest::keyClicks(v.interval, "99");
    v.phrase->setText("merger");
    v.add->click();
    Select(v.list, "chip");
    v.remove->click();
    v.sector->setEditText("Financial");

    QTest::keyClick(v.interval, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.qtProfile.GetInt("Notification", "Notify", -1), 1);
    QCOMPARE(f.qtProfile.GetInt("Notification", "Delay", -1), 30);
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Technology"));
    QVERIFY(f.alertSettings.empty());
    QCOMPARE(FillPhraseList(f.db, "Technology"), CStrings{"merger"});
}

void NotificationDlgTest::okStoresAnIntervalInsideTheRange_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<bool>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("below the range") << 10 << true << "3" << 5;
    QTest::newRow("above the range") << 10 << true << "601" << 600;
    QTest::newRow("far above") << 10 << true << "999999999" << 600;
    QTest::newRow("inside") << 10 << true << "42" << 42;
    QTest::newRow("edges") << 10 << true << "5" << 5;
    QTest::newRow("zero") << 10 << true << "0" << 5;
    QTest::newRow("letters are not taken") << 10 << true << "4a-2x" << 42;
    QTest::newRow("emptied keeps the opening interval") << 77 << true << "" << 77;
    QTest::newRow("stored below the range") << 2 << false << "" << 5;
    QTest::newRow("stored above the range") << 900 << false << "" << 600;
}

void NotificationDlgTest::okStoresAnIntervalInsideTheRange()
{
    QFETCH(int, stored);
    QFETCH(bool, type);
    QFETCH(QString, typed);
    QFETCH(int, expected);
    CGuiFixture f;
    f.qtProfile.SetInt("Notification", "Delay", stored);
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    if (type) {
        v.interval->setFocus();
        v.interval->selectAll();
        QTest::keyClick(v.interval, Qt::Key_Delete);
        QTest::keyClicks(v.interval, typed);
    }
    v.ok->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.qtProfile.GetInt("Notification", "Delay", -1), expected);
    QCOMPARE(f.alertSettings.size(), size_t(1));
    QCOMPARE(f.alertSettings.back().second, expected);
}

void NotificationDlgTest::okStoresSwitchAndSector()
{
    CGuiFixture f;
    f.qtProfile.SetInt("Notification", "Notify", 5); // any non-zero value means on
    CNotificationDlg dialog(f.services);
    Show(dialog);
    const CNotificationView v = Find(dialog);
    QVERIFY(v.on->isChecked());
    v.off->click();
    v.interval->setFocus();
    QTest::keyClick(v.interval, Qt::Key_Up); // the up-down steps the interval
    v.sector->setEditText("Healthcare");
    QTest::keyClick(&dialog, Qt::Key_Enter);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.qtProfile.GetInt("Notification", "Notify", -1), 0);
    QCOMPARE(f.qtProfile.GetInt("Notification", "Delay", -1), 11);
    QCOMPARE(f.qtProfile.GetString("Notification", "Sector", ""), std::string("Healthcare"));
    QCOMPARE(f.alertSettings, (std::vector<std::pair<bool, int>>{{false, 11}}));

    CNotificationDlg reopened(f.services);
    QVERIFY(Find(reopened).off->isChecked());
    QCOMPARE(Find(reopened).sector->currentText(), QString("Healthcare"));
    QCOMPARE(Find(reopened).interval->value(), 11);
}

void NotificationDlgTest::screenshot()
{
    CGuiFixture f;
    for (const char* phrase : {"merger", "profit warning", "buyback", "FDA approval"}) {
        AddPhrase(f.db, "Technology", phrase);
    }
    CNotificationDlg dialog(f.services);
    Show(dialog);
    QVERIFY(SaveShot(dialog.grab(), "dlg-notification.png"));
}

QTEST_MAIN(NotificationDlgTest)
#include "NotificationDlgTest.moc"
