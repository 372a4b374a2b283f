#include "BoxAnswers.h"
#include "Boxes.h"
#include "Repair.h"
#include "SaveTrouble.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

// The one path of every modal window: above the notes, nested boxes, ending them for a quit.
class TestBoxes : public QObject
{
    Q_OBJECT
    BoxAnswers m_answers;

private slots:
    // A box stands in the top layer, modal and active, and its button answers it.
    void boxIsOnTopModalAndActive()
    {
        bool onTop = false;
        bool modal = false;
        bool active = false;
        m_answers.next([&](QDialog &box) {
            onTop = box.windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            modal = box.windowModality() == Qt::ApplicationModal &&
                    QApplication::activeModalWidget() == &box;
            QTRY_VERIFY(box.isActiveWindow());
            active = true;
            BoxAnswers::pressButton(box, 1);
        });
        const int pressed = Boxes::choose(QStringLiteral("Save failed"),
                                          {QStringLiteral("Again"), QStringLiteral("Quit")});
        QCOMPARE(pressed, 1);
        QVERIFY(onTop);
        QVERIFY(modal);
        QVERIFY(active);
        QCOMPARE(m_answers.texts(), QStringList{QStringLiteral("Save failed")});
        QCOMPARE(m_answers.boxes().constFirst().buttons,
                 (QStringList{QStringLiteral("Again"), QStringLiteral("Quit")}));
        QCOMPARE(Boxes::depth(), 0);
    }

    // Every box shows its whole text: the label gets the size it asks for, or wraps its text in
    // the width it gets; the box lies on the screen; the frame, which writes the title beside
    // its buttons, is wide enough for the whole title.
    void wholeTextAndTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        // 150 characters.
        const QString path = QStringLiteral("/media/usb-disk-001/") +
                             QStringLiteral("Заметки и документы/").repeated(6) +
                             QStringLiteral("tackly.mdb");
        QTest::newRow("short text, long title") << "Ошибка ввода, a title longer than the text"
                                                << "x";
        QTest::newRow("range") << "Ошибка ввода"
                               << "За пределами диапазона (0<-->1280)";
        QTest::newRow("medium") << ""
                                << "Your notes could not be saved to /home/someone/tackly.mdb: "
                                   "the disk is full.";
        QTest::newRow("a path of 150 characters")
            << "" << QStringLiteral("The database file \"%1\" cannot be opened.").arg(path);
        QTest::newRow("the question at quit")
            << ""
            << SaveTrouble::exitQuestion(
                   1, path, QStringLiteral("the disk is full"),
                   SaveTrouble::rescueFile(QStringLiteral("/home/someone/Заметки и документы")));
        RepairOutcome repaired;
        repaired.result = RepairOutcome::Salvaged;
        repaired.salvaged.notes = 48;
        repaired.salvaged.lostRows = 12;
        repaired.damagedCopy = path + QStringLiteral(".damaged-20240101-120000");
        QTest::newRow("the repair report") << "" << repairReport(repaired);
    }
    void wholeTextAndTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QString seen;
        QSize labelSize;
        QSize hint;
        bool wraps = false;
        int heightForWidth = 0;
        QRect frame;
        QRect screen;
        int width = 0;
        int titleWidth = 0;
        m_answers.next([&](QDialog &box) {
            auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            seen = label->text();
            labelSize = label->size();
            hint = label->sizeHint();
            wraps = label->wordWrap();
            heightForWidth = label->heightForWidth(label->width());
            frame = box.frameGeometry();
            screen = box.screen()->availableGeometry();
            width = box.width();
            titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
        });
        Boxes::message(text, Boxes::Kind::Warning, title);
        QCOMPARE(seen, text);
        const QString sizes = QStringLiteral("label %1x%2, hint %3x%4, wraps %5 (%6 high), "
                                             "frame %7,%8 %9x%10")
                                  .arg(labelSize.width())
                                  .arg(labelSize.height())
                                  .arg(hint.width())
                                  .arg(hint.height())
                                  .arg(wraps)
                                  .arg(heightForWidth)
                                  .arg(frame.x())
                                  .arg(frame.y())
                                  .arg(frame.width())
                                  .arg(frame.height());
        if (wraps)
            QVERIFY2(labelSize.height() >= heightForWidth, qPrintable(sizes));
        else
            QVERIFY2(labelSize.width() >= hint.width() && labelSize.height() >= hint.height(),
                     qPrintable(sizes));
        QVERIFY2(screen.contains(frame), qPrintable(sizes));
        QVERIFY2(width > titleWidth + 100,
                 qPrintable(QStringLiteral("%1 / %2").arg(width).arg(titleWidth)));
    }

    // Escape and the frame's close button close a box without any of its buttons, however many
    // it has: the caller takes -1 as the answer that loses nothing.
    void closedWithoutAButton_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<bool>("byEscape");
        for (int buttons = 1; buttons <= 3; ++buttons) {
            QTest::addRow("%d button(s), Escape", buttons) << buttons << true;
            QTest::addRow("%d button(s), close button", buttons) << buttons << false;
        }
    }
    void closedWithoutAButton()
    {
        QFETCH(int, buttons);
        QFETCH(bool, byEscape);
        QStringList captions;
        for (int i = 0; i < buttons; ++i)
            captions << QStringLiteral("Answer %1").arg(i);
        bool closed = false;
        m_answers.next([&](QDialog &box) {
            if (byEscape)
                QTest::keyClick(&box, Qt::Key_Escape);
            else
                box.close();
            closed = QTest::qWaitFor([&box] { return !box.isVisible(); }, 2000);
        });
        const int answer = Boxes::choose(QStringLiteral("Quit?"), captions);
        QVERIFY(closed);
        QCOMPARE(answer, -1);
    }

    // A button still answers with its index; Return presses the first, the default.
    void buttonsAnswer_data()
    {
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("pressed"); // -1: Return
        QTest::addColumn<int>("answer");
        QTest::newRow("two, Return") << 2 << -1 << 0;
        QTest::newRow("two, second") << 2 << 1 << 1;
        QTest::newRow("three, third") << 3 << 2 << 2;
        QTest::newRow("three, Return") << 3 << -1 << 0;
    }
    void buttonsAnswer()
    {
        QFETCH(int, buttons);
        QFETCH(int, pressed);
        QFETCH(int, answer);
        QStringList captions;
        for (int i = 0; i < buttons; ++i)
            captions << QStringLiteral("Answer %1").arg(i);
        m_answers.next([&](QDialog &box) {
            auto *message = qobject_cast<QMessageBox *>(&box);
            QVERIFY(message);
            if (pressed < 0) {
                QTest::keyClick(message, Qt::Key_Return);
                return;
            }
            for (QAbstractButton *button : message->buttons()) {
                if (button->text() == captions.at(pressed))
                    button->click();
            }
        });
        QCOMPARE(Boxes::choose(QStringLiteral("Which?"), captions), answer);
    }

    // When a box closes, the keyboard is back where it was: in the window that was active
    // before it, in the same control, whatever window of the program was shown last.
    void keyboardComesBack()
    {
        QWidget opener;
        auto *layout = new QVBoxLayout(&opener);
        auto *first = new QLineEdit(&opener);
        auto *typed = new QLineEdit(&opener);
        layout->addWidget(first);
        layout->addWidget(typed);
        opener.show();
        QLineEdit other; // another window of the program, shown later
        other.show();
        QTRY_VERIFY(other.isActiveWindow());
        opener.activateWindow();
        typed->setFocus();
        QTRY_VERIFY(opener.isActiveWindow());
        QTRY_VERIFY(typed->hasFocus());

        bool answered = false;
        m_answers.next([&](QDialog &box) {
            QTRY_VERIFY(box.isActiveWindow());
            // Meanwhile the other window came forward.
            other.raise();
            other.activateWindow();
            QTest::keyClick(&box, Qt::Key_Return);
            answered = box.isHidden();
        });
        Boxes::message(QStringLiteral("Saved."));
        QVERIFY(answered);
        QTRY_VERIFY(opener.isActiveWindow());
        QTRY_VERIFY(typed->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Q"));
        QCOMPARE(typed->text(), QStringLiteral("Q"));
        QVERIFY(other.text().isEmpty());
    }

    // A notice comes back at once, without waiting for an answer and blocking no window, so
    // that typing goes on; it stands above the notes, closes with its button, and goes at exit.
    // (That it does not take the keyboard is up to the window manager: see the end-to-end
    // tests.)
    void noticeNeitherWaitsNorBlocks()
    {
        auto notices = [] {
            QList<QMessageBox *> shown;
            for (QWidget *window : QApplication::topLevelWidgets()) {
                if (window->objectName() == QLatin1String("noticeBox") && window->isVisible())
                    shown.append(qobject_cast<QMessageBox *>(window));
            }
            return shown;
        };
        Boxes::notify(QStringLiteral("Your notes could not be saved."));
        QCOMPARE(notices().size(), 1);
        QMessageBox *notice = notices().first();
        QCOMPARE(notice->text(), QStringLiteral("Your notes could not be saved."));
        QVERIFY(Boxes::isBox(notice));
        QCOMPARE(Boxes::depth(), 0);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(notice->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        const QPointer<QMessageBox> first(notice);
        notice->buttons().first()->click();
        QTRY_VERIFY(first.isNull());

        Boxes::notify(QStringLiteral("One"));
        Boxes::notify(QStringLiteral("Two"));
        QCOMPARE(notices().size(), 2);
        Boxes::closeNotices();
        QVERIFY(notices().isEmpty());
    }

    // A quit while a box opened from another box is up: both end, innermost first, and what
    // waited runs only after the handler that opened the outer box has returned.
    void endAllUnwindsNestedBoxes()
    {
        QStringList steps;
        m_answers.next([&](QDialog &) {
            QCOMPARE(Boxes::depth(), 1);
            steps << QStringLiteral("inner %1").arg(Boxes::choose(QStringLiteral("inner"), {{}}));
            // While the quit waits, no further box opens.
            steps << QStringLiteral("blocked %1").arg(Boxes::choose(QStringLiteral("x"), {{}}));
        });
        m_answers.next([&](QDialog &) {
            QCOMPARE(Boxes::depth(), 2);
            Boxes::endAll([&] { steps << QStringLiteral("then"); });
        });
        steps << QStringLiteral("outer %1").arg(Boxes::choose(QStringLiteral("outer"), {{}}));
        steps << QStringLiteral("handler returned");
        QCOMPARE(Boxes::depth(), 0);
        QTRY_COMPARE(steps.size(), 5);
        QCOMPARE(steps, QStringList({QStringLiteral("inner -1"), QStringLiteral("blocked -1"),
                                     QStringLiteral("outer -1"), QStringLiteral("handler returned"),
                                     QStringLiteral("then")}));
        QCOMPARE(m_answers.texts(),
                 (QStringList{QStringLiteral("outer"), QStringLiteral("inner")}));
        // The quit has run: boxes open again.
        m_answers.next(BoxAnswers::press(0));
        QCOMPARE(Boxes::choose(QStringLiteral("again"), {{}}), 0);
        QCOMPARE(m_answers.missing(), 0);
    }

    void endAllWithoutBoxesRunsFromTheLoop()
    {
        bool ran = false;
        Boxes::endAll([&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    // How tests answer boxes: whatever an answer does, its box goes, so a test fails where it
    // checks instead of hanging; a box nobody answers is rejected, and an answer that comes too
    // late for its box is not run.
    void answersNeverLeaveABoxOpen()
    {
        int answered = 0;
        m_answers.next([&](QDialog &box) {
            ++answered;
            QEXPECT_FAIL("", "a check that fails inside an answer", Abort);
            QCOMPARE(box.windowTitle(), QStringLiteral("another title"));
            BoxAnswers::pressButton(box, 0);
        });
        m_answers.next([&](QDialog &) { ++answered; }); // only reads
        const QStringList buttons{QStringLiteral("Yes"), QStringLiteral("No")};
        QCOMPARE(Boxes::choose(QStringLiteral("Failed inside"), buttons, Boxes::Kind::Plain,
                               QStringLiteral("Question")),
                 -1);
        QCOMPARE(Boxes::choose(QStringLiteral("Read"), buttons, Boxes::Kind::Plain,
                               QStringLiteral("Question")),
                 -1);
        QCOMPARE(Boxes::choose(QStringLiteral("Not answered"), buttons, Boxes::Kind::Plain,
                               QStringLiteral("Question")),
                 -1);
        QCOMPARE(answered, 2);
        QCOMPARE(m_answers.shown(), (QStringList{QStringLiteral("Question: Failed inside"),
                                                 QStringLiteral("Question: Read"),
                                                 QStringLiteral("Question: Not answered")}));
        QCOMPARE(m_answers.missing(), 0);

        // An answer whose box has not come in time is missing, and not given the next box.
        BoxAnswers late(0);
        late.next([&](QDialog &box) {
            ++answered;
            BoxAnswers::pressButton(box, 0);
        });
        QCOMPARE(late.missing(), 1);
        QCOMPARE(Boxes::choose(QStringLiteral("Late"), buttons), -1);
        QCOMPARE(answered, 2);
        QCOMPARE(late.texts(), QStringList{QStringLiteral("Late")});
        QCOMPARE(late.missing(), 1);
        QCOMPARE(Boxes::depth(), 0);
    }
};

QTEST_MAIN(TestBoxes)
#include "tst_boxes.moc"
