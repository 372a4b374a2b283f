#include "BoxAnswers.h"
#include "Boxes.h"
#include "Repair.h"
#include "SaveTrouble.h"

#include <QApplication>
#include <QClipboard>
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

    static QList<QMessageBox *> notices()
    {
        QList<QMessageBox *> shown;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (window->objectName() == QLatin1String("noticeBox") && window->isVisible())
                shown.append(qobject_cast<QMessageBox *>(window));
        }
        return shown;
    }
    // In the order of their texts.
    static QStringList noticeTexts()
    {
        QStringList texts;
        for (const QMessageBox *notice : notices())
            texts.append(notice->text());
        texts.sort();
        return texts;
    }
    static QString describe(const QRect &r)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }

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
        QTest::newRow("a folder's name wider than the box")
            << ""
            << QStringLiteral("Your notes could not be saved to /home/someone/%1/tackly.mdb: the "
                              "disk is full.")
                   .arg(QString(200, u'W'));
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
        int widestLine = 0;
        QString copied;
        m_answers.next([&](QDialog &box) {
            auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
            QVERIFY(label);
            seen = label->text();
            labelSize = label->size();
            hint = label->sizeHint();
            wraps = label->wordWrap();
            heightForWidth = label->heightForWidth(label->width());
            widestLine = label->fontMetrics()
                             .boundingRect(QRect(0, 0, label->width(), 10000),
                                           int(label->alignment()) | Qt::TextWordWrap, seen)
                             .width();
            frame = box.frameGeometry();
            screen = box.screen()->availableGeometry();
            width = box.width();
            titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle());
            // The whole text selected with the mouse, and copied.
            QTest::mousePress(label, Qt::LeftButton, {}, QPoint(1, 1));
            QTest::mouseMove(label, QPoint(label->width() - 1, label->height() - 1));
            QTest::mouseRelease(label, Qt::LeftButton, {},
                                QPoint(label->width() - 1, label->height() - 1));
            QTest::keySequence(label, QKeySequence::Copy);
            copied = QGuiApplication::clipboard()->text();
        });
        Boxes::message(text, Boxes::Kind::Warning, title);
        // Where a long piece may wrap is marked with zero-width spaces, which nobody copies.
        QCOMPARE(QString(seen).remove(QChar(0x200B)), text);
        QCOMPARE(copied, text);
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
        if (wraps) {
            QVERIFY2(labelSize.height() >= heightForWidth, qPrintable(sizes));
            QVERIFY2(widestLine <= labelSize.width(),
                     qPrintable(sizes + QStringLiteral(", widest line %1").arg(widestLine)));
        } else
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

    // One notice per cause: news of a cause whose notice is up replaces it, news without a
    // cause is its own cause; a notice goes when its news is over.
    void oneNoticePerCause()
    {
        Boxes::notify(QStringLiteral("Saving failed: the disk is full."), Boxes::Kind::Warning,
                      QString(), QStringLiteral("saves"));
        Boxes::notify(QStringLiteral("Saving failed: the file is locked."), Boxes::Kind::Warning,
                      QString(), QStringLiteral("saves"));
        Boxes::notify(QStringLiteral("The language file cannot be read."));
        Boxes::notify(QStringLiteral("The language file cannot be read."));
        QCOMPARE(noticeTexts(), (QStringList{QStringLiteral("Saving failed: the file is locked."),
                                             QStringLiteral("The language file cannot be read.")}));
        Boxes::withdraw(QStringLiteral("saves"));
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("The language file cannot be read.")});
        Boxes::closeNotices();
        QVERIFY(noticeTexts().isEmpty());
    }

    // A notice that comes while a box waits for an answer waits for it, so that it never stands
    // over the box; it shows once the box is answered. One withdrawn meanwhile never shows.
    void noticeWaitsForTheBox()
    {
        QStringList whileOpen;
        m_answers.next([&](QDialog &box) {
            Boxes::notify(QStringLiteral("Not saved."), Boxes::Kind::Warning, QString(),
                          QStringLiteral("saves"));
            Boxes::notify(QStringLiteral("Over."), Boxes::Kind::Warning, QString(),
                          QStringLiteral("over"));
            Boxes::withdraw(QStringLiteral("over"));
            whileOpen = noticeTexts();
            BoxAnswers::pressButton(box, 0);
        });
        Boxes::message(QStringLiteral("The archive cannot be read."));
        QVERIFY2(whileOpen.isEmpty(), qPrintable(whileOpen.join(QLatin1Char('|'))));
        QCOMPARE(noticeTexts(), QStringList{QStringLiteral("Not saved.")});
        Boxes::closeNotices();
    }

    // A notice never covers the window that has the keyboard, wherever it stands, nor another
    // notice; it stays on the work area, in the corner by the notification area when that is
    // free. When the keyboard goes to a window under it, it moves off that window.
    void noticeLeavesTheKeyboardWindowClear_data()
    {
        QTest::addColumn<QRect>("window"); // in parts of the work area: x, y, width, height
        QTest::addColumn<bool>("inTheCorner");
        QTest::newRow("centred") << QRect(35, 35, 30, 30) << true;
        QTest::newRow("in the bottom right corner") << QRect(70, 70, 30, 30) << false;
        QTest::newRow("along the bottom") << QRect(0, 75, 100, 25) << false;
        QTest::newRow("all but the left") << QRect(45, 0, 55, 100) << false;
    }
    void noticeLeavesTheKeyboardWindowClear()
    {
        QFETCH(QRect, window);
        QFETCH(bool, inTheCorner);
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        const auto inArea = [&area](const QRect &parts) {
            return QRect(area.x() + area.width() * parts.x() / 100,
                         area.y() + area.height() * parts.y() / 100,
                         area.width() * parts.width() / 100, area.height() * parts.height() / 100);
        };
        QLineEdit note;
        note.setWindowFlag(Qt::FramelessWindowHint);
        note.setGeometry(inArea(window));
        note.show();
        note.activateWindow();
        QTRY_VERIFY(note.isActiveWindow());

        Boxes::notify(QStringLiteral("Your notes could not be saved."));
        Boxes::notify(QStringLiteral("Another cause."));
        // Looked at before the test's answers close them.
        QList<QMessageBox *> shown = notices();
        QCOMPARE(shown.size(), 2);
        if (shown.at(0)->text() != QLatin1String("Your notes could not be saved."))
            shown.swapItemsAt(0, 1);
        const QRect first = shown.at(0)->frameGeometry();
        const QRect second = shown.at(1)->frameGeometry();
        for (const QRect &notice : {first, second}) {
            QVERIFY2(area.contains(notice), qPrintable(describe(notice)));
            QVERIFY2(!notice.intersects(note.frameGeometry()),
                     qPrintable(describe(notice) + QStringLiteral(" over ") +
                                describe(note.frameGeometry())));
        }
        QVERIFY(!first.intersects(second));
        QCOMPARE(first.bottomRight() == area.bottomRight(), inTheCorner);
        QVERIFY(note.hasFocus());
        Boxes::closeNotices();

        // The keyboard goes to a window under a notice.
        QRect moved;
        QLineEdit other;
        other.setWindowFlag(Qt::FramelessWindowHint);
        m_answers.next([&](QDialog &notice) {
            other.setGeometry(notice.frameGeometry());
            other.show();
            other.activateWindow();
            QTRY_VERIFY(other.isActiveWindow());
            moved = notice.frameGeometry();
        });
        Boxes::notify(QStringLiteral("Your notes could not be saved."));
        QTRY_VERIFY(!moved.isNull());
        QVERIFY2(!moved.intersects(other.frameGeometry()),
                 qPrintable(describe(moved) + QStringLiteral(" over ") +
                            describe(other.frameGeometry())));
        QVERIFY(area.contains(moved));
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
