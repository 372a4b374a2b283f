#include "BoxAnswers.h"
#include "NoteList.h"
#include "ShellFixture.h"
#include "TMain.h"
#include "TestDb.h"
#include "TfMesageDlg.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

// The program's own yes/no message.
class TestMesageDlg : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    BoxAnswers m_boxes;

    // What the form looked like while it was open.
    struct Seen
    {
        QString text;
        QString caption;
        QRect first;
        QRect second;
        bool secondShown = false;
        int width = 0; // of the form
        QRect buttons; // the button panel, in the form
    };

    static QPushButton *button(const char *name)
    {
        return fMesageDlg->findChild<QPushButton *>(QLatin1String(name));
    }

    // Answers the next message with closeWith ("first", "second" or "close": the frame's close
    // button) once it is open, noting what it showed.
    void answerNext(const QString &closeWith, Seen *seen)
    {
        m_boxes.next([closeWith, seen](QDialog &box) {
            QCOMPARE(&box, static_cast<QDialog *>(fMesageDlg));
            seen->text = fMesageDlg->findChild<QLabel *>(QStringLiteral("Label1"))->text();
            seen->caption = fMesageDlg->windowTitle();
            seen->first = button("cxButton1")->geometry();
            seen->second = button("cxButton2")->geometry();
            seen->secondShown = !button("cxButton2")->isHidden();
            seen->width = fMesageDlg->width();
            auto *panel = fMesageDlg->findChild<QWidget *>(QStringLiteral("pnButtons"));
            seen->buttons = QRect(panel->mapTo(fMesageDlg, QPoint()), panel->size());
            if (closeWith == QLatin1String("first"))
                button("cxButton1")->click();
            else if (closeWith == QLatin1String("second"))
                button("cxButton2")->click();
            else
                fMesageDlg->close();
        });
    }

private slots:
    void initTestCase()
    {
        ShellFixture::writeLanguage(m_dir.path(), QStringLiteral("English.lng"),
                                    QStringLiteral("English"), QString());
        TestDb::makeDatabase(m_dir.path(), QString(), true);
        ShellFixture::createFormsIn(m_dir.path());
    }

    void result_data()
    {
        QTest::addColumn<QString>("closeWith");
        QTest::addColumn<bool>("result");
        QTest::newRow("first button") << "first" << true;
        QTest::newRow("second button") << "second" << false;
        QTest::newRow("close box") << "close" << false;
    }
    void result()
    {
        QFETCH(QString, closeWith);
        QFETCH(bool, result);
        Seen seen;
        answerNext(closeWith, &seen);
        QCOMPARE(showMesageDlg(QStringLiteral("Delete?"), QStringLiteral("Tackly"), false), result);
        QCOMPARE(seen.text, QStringLiteral("Delete?"));
        QCOMPARE(seen.caption, QStringLiteral("Tackly"));
    }

    // One button stands alone in the middle; the next question shows both buttons apart again.
    void buttonsAreLaidOutForEachMessage()
    {
        Seen one;
        answerNext(QStringLiteral("first"), &one);
        QVERIFY(showMesageDlg(QStringLiteral("Damaged"), QString(), true));
        QVERIFY(!one.secondShown);
        QCOMPARE(one.first.x(), 29);

        Seen two;
        answerNext(QStringLiteral("second"), &two);
        QVERIFY(!showMesageDlg(QStringLiteral("Again"), QString(), false));
        QVERIFY(two.secondShown);
        QVERIFY2(!two.first.intersects(two.second), "the two buttons overlap");
        QVERIFY(two.first.right() < two.second.left());
    }

    // A note's questions come on a form 150 pixels wide, too narrow for the caption
    // "Подтверждение" beside the frame's buttons: the form grows for its caption, the buttons
    // stay in the middle. The next question, with a short caption, is narrower again.
    void questionShowsItsWholeCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("Подтверждение") << "Подтверждение";
        QTest::newRow("Tackly") << "Tackly";
        QTest::newRow("a longer caption") << "Подтверждение удаления стикера";
        QTest::newRow("none") << "";
    }
    void questionShowsItsWholeCaption()
    {
        QFETCH(QString, caption);
        QFont bold = fMesageDlg->font();
        bold.setBold(true);
        // The frame's icon and three buttons beside the title, as openbox draws them (about
        // 110 pixels).
        const int frame = 110;
        QList<int> widths;
        for (const QString &asked : {caption, QStringLiteral("T")}) {
            Seen seen;
            answerNext(QStringLiteral("second"), &seen);
            QVERIFY(!Main->notes->ask(QStringLiteral("Delete?"), asked));
            QVERIFY2(seen.width >= QFontMetrics(bold).horizontalAdvance(asked) + frame,
                     qPrintable(QString::number(seen.width)));
            QVERIFY(QRect(0, 0, seen.width, fMesageDlg->height()).contains(seen.buttons));
            QVERIFY(qAbs(seen.buttons.center().x() - seen.width / 2) <= 1);
            widths.append(seen.width);
        }
        QVERIFY(widths.at(1) <= widths.at(0));
        QVERIFY(widths.at(1) < 200);
    }
};

QTEST_MAIN(TestMesageDlg)
#include "tst_mesagedlg.moc"
