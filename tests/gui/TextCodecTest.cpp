/*
 * Checks that stored bytes are decoded as UTF-8 if the whole text is valid UTF-8 and as
 * Windows-1252 otherwise, and that encoding a typed text gives UTF-8 that decodes to the same
 * text.
 */
#include <QtTest>
#include <string>

#include "gui/platform/TextCodec.h"

class TextCodecTest : public QObject
{
    Q_OBJECT
private slots:
    void decodes_data();
    void decodes();
    void typedTextRoundTrips();
};

void TextCodecTest::decodes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("ascii") << QByteArray("IBM up 3%") << QString("IBM up 3%");
    // The literals are split before Caf because C is a hex digit and would be drawn into the
    // escape before it.
    QTest::newRow("utf-8 punctuation") << QByteArray("\xE2\x80\x9C"
                                                     "Caf\xC3\xA9\xE2\x80\x9D \xE2\x82\xAC"
                                                     "5")
                                       << QString::fromUtf8("\u201C"
                                                            "Caf\u00E9\u201D \u20AC5");
    QTest::newRow("windows-1252 quotes, euro, dash, trade mark")
        << QByteArray("\x93"
                      "Caf\xE9\x94 \x80"
                      "5 \x96 X\x99")
        << QString::fromUtf8("\u201C"
                             "Caf\u00E9\u201D \u20AC5 \u2013 X\u2122");
    QTest::newRow("windows-1252 0x80..0x9F, none a control")
        << QByteArray("\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x97\x98\x9A\x9B\x9C\x9E\x9F")
        << QString::fromUtf8("\u201A\u0192\u201E\u2026\u2020\u2021\u02C6\u2030\u0160\u2039\u0152\u017D\u2018\u2019"
                             "\u2014\u02DC\u0161\u203A\u0153\u017E\u0178");
    // Windows-1252 assigns no character to these five bytes, so each keeps its own number as its
    // code point and no byte is lost.
    QTest::newRow("undefined bytes keep their C1 code points")
        << QByteArray("a\x81\x8D\x8F\x90\x9D"
                      "b")
        << (QString("a") + QChar(0x81) + QChar(0x8D) + QChar(0x8F) + QChar(0x90) + QChar(0x9D) + "b");
    // U+FFFD also stands for failed decoding, so its presence in the result must not be taken as a
    // sign of bad input.
    QTest::newRow("valid utf-8 holding U+FFFD stays")
        << QByteArray("x\xEF\xBF\xBDy") << (QString("x") + QChar::ReplacementCharacter + "y");
    // C3 A9 alone would be one accented letter, but the lone 0x93 spoils the text, so the first
    // two bytes become two characters.
    QTest::newRow("one bad byte makes the whole text windows-1252")
        << QByteArray("\xC3\xA9 \x93") << QString::fromUtf8("\u00C3\u00A9 \u201C");
    QTest::newRow("overlong utf-8 is not utf-8") << QByteArray("\xC0\x80") << QString::fromUtf8("\u00C0\u20AC");
    // E2 80 lacks its third byte, so both are read singly.
    QTest::newRow("cut utf-8 sequence") << QByteArray("ab\xE2\x80") << QString::fromUtf8("ab\u00E2\u20AC");
    QTest::newRow("latin-1 letters") << QByteArray("\xC4\xD6\xDC\xDF\xFF")
                                     << QString::fromUtf8("\u00C4\u00D6\u00DC\u00DF\u00FF");
}

void TextCodecTest::decodes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    // The size is passed along, so the string does not depend on a terminating zero.
    QCOMPARE(DecodeStoredText(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()))), shown);
}

void TextCodecTest::typedTextRoundTrips()
{
    // Holds Japanese characters, which Windows-1252 cannot express, so the text has to be stored
    // as UTF-8.
    const QString typed = QString::fromUtf8("\u201C"
                                            "Caf\u00E9\u201D \u20AC5 \uFFFD \u65E5\u672C");
    const std::string stored = EncodeStoredText(typed);
    QCOMPARE(QByteArray::fromStdString(stored), typed.toUtf8());
    QCOMPARE(DecodeStoredText(stored), typed);
}

QTEST_GUILESS_MAIN(TextCodecTest)
#include "TextCodecTest.moc"
