/*
 * Checks the Cp1251 helpers: decode turns whole byte arrays into text, and encodeChar maps one
 * UTF-16 unit back to its byte, giving -1 where the code page has none.
 */
#include "Cp1251.h"

#include <QTest>

class TestCp1251 : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("ascii") << QByteArray("Tackly 1.0") << "Tackly 1.0";
        QTest::newRow("russian") << QByteArray("\xcf\xf0\xe8\xe2\xe5\xf2") << "Привет";
        QTest::newRow("yo and euro") << QByteArray("\xa8\xb8\x88") << "Ёё€";
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(Cp1251::decode(bytes), text);
        // Each row has exactly one byte per character, so byte i must be the encoding of character
        // i.
        for (int i = 0; i < text.size(); ++i)
            QCOMPARE(Cp1251::encodeChar(text.at(i).unicode()),
                     int(static_cast<unsigned char>(bytes.at(i))));
    }
    void unmappable()
    {
        QCOMPARE(Cp1251::encodeChar(u'ä'), -1);
        QCOMPARE(Cp1251::encodeChar(0xD83D), -1);
        QCOMPARE(Cp1251::decodeByte(0x98), char16_t(0xFFFD));
    }
};

QTEST_GUILESS_MAIN(TestCp1251)
#include "tst_cp1251.moc"
