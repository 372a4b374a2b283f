#include "Boxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// The one path of every modal window: above the notes, nested boxes, ending them for a quit, and
// the seam through which tests answer them.
class TestBoxes : public QObject
{
    Q_OBJECT

    // Runs step on the next turn of the innermost event loop.
    static void later(std::function<void()> step) { QTimer::singleShot(0, qApp, std::move(step)); }

private slots:
    void cleanup() { Boxes::setAnswerer(nullptr); }

    // A box stands in the top layer, modal and active, and its button answers it.
    void boxIsOnTopModalAndActive()
    {
        bool onTop = false;
        bool modal = false;
        bool active = false;
        QString text;
        later([&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            onTop = box->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            modal = box->windowModality() == Qt::ApplicationModal;
            QTRY_VERIFY(box->isActiveWindow());
            active = true;
            text = box->text();
            box->buttons().value(1)->click();
        });
        const int pressed = Boxes::choose(QStringLiteral("Save failed"),
                                          {QStringLiteral("Again"), QStringLiteral("Quit")});
        QCOMPARE(pressed, 1);
        QVERIFY(onTop);
        QVERIFY(modal);
        QVERIFY(active);
        QCOMPARE(text, QStringLiteral("Save failed"));
        QCOMPARE(Boxes::depth(), 0);
    }

    // The frame writes the title beside its buttons: a short message keeps the box wide enough
    // for its whole title.
    void shortTextKeepsTitleWhole()
    {
        const QString title = QStringLiteral("Ошибка ввода, a title longer than the text");
        int width = 0;
        int needed = 0;
        later([&] {
            QTRY_VERIFY(QApplication::activeModalWidget() != nullptr);
            QWidget *box = QApplication::activeModalWidget();
            needed = box->fontMetrics().horizontalAdvance(title);
            width = box->width();
            box->close();
        });
        Boxes::message(QStringLiteral("x"), Boxes::Kind::Plain, title);
        QVERIFY2(width > needed + 100,
                 qPrintable(QStringLiteral("%1 / %2").arg(width).arg(needed)));
    }

    // A quit while a box opened from another box is up: both end, innermost first, and what
    // waited runs only after the handler that opened the outer box has returned.
    void endAllUnwindsNestedBoxes()
    {
        QStringList steps;
        later([&] {
            QCOMPARE(Boxes::depth(), 1);
            later([&] {
                QCOMPARE(Boxes::depth(), 2);
                Boxes::endAll([&] { steps << QStringLiteral("then"); });
            });
            steps << QStringLiteral("inner %1").arg(Boxes::choose(QStringLiteral("inner"), {{}}));
            // While the quit waits, no further box opens.
            steps << QStringLiteral("blocked %1").arg(Boxes::choose(QStringLiteral("x"), {{}}));
        });
        steps << QStringLiteral("outer %1").arg(Boxes::choose(QStringLiteral("outer"), {{}}));
        steps << QStringLiteral("handler returned");
        QCOMPARE(Boxes::depth(), 0);
        QTRY_COMPARE(steps.size(), 5);
        QCOMPARE(steps, QStringList({QStringLiteral("inner -1"), QStringLiteral("blocked -1"),
                                     QStringLiteral("outer -1"), QStringLiteral("handler returned"),
                                     QStringLiteral("then")}));
        // The quit has run: boxes open again.
        Boxes::setAnswerer([](QDialog &) { return 0; });
        QCOMPARE(Boxes::choose(QStringLiteral("again"), {{}}), 0);
    }

    void endAllWithoutBoxesRunsFromTheLoop()
    {
        bool ran = false;
        Boxes::endAll([&] { ran = true; });
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    // Tests answer boxes without showing them, and see what a person would have read.
    void answererSeesThePreparedBox()
    {
        QString title;
        QString text;
        QStringList captions;
        Boxes::setAnswerer([&](QDialog &dialog) {
            auto &box = static_cast<QMessageBox &>(dialog);
            title = box.windowTitle();
            text = box.text();
            for (QAbstractButton *b : box.buttons())
                captions << b->text();
            return 1;
        });
        QCOMPARE(Boxes::choose(QStringLiteral("Really?"),
                               {QStringLiteral("Yes"), QStringLiteral("No")}, Boxes::Kind::Plain,
                               QStringLiteral("Question")),
                 1);
        QCOMPARE(title, QStringLiteral("Question"));
        QCOMPARE(text, QStringLiteral("Really?"));
        QCOMPARE(captions.size(), 2);
        QVERIFY(captions.contains(QStringLiteral("Yes")));
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

QTEST_MAIN(TestBoxes)
#include "tst_boxes.moc"
