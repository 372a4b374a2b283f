/*
 * Qt Test cases for two widgets, TsRadioGroup and TsEdit, each test building its own widgets so no
 * state carries between tests. The radio group is driven through setItems, setItemIndex,
 * setObjectName and mouse clicks, and checked through ItemIndex, its child QRadioButtons and a
 * QSignalSpy on Click, which must fire only when the chosen index really changes. The edit is
 * checked through spies on Change, which fires on each text change from code or typing, and on
 * Exit, which fires when focus moves to another control in the same window.
 */
#include "TsEdit.h"
#include "TsRadioGroup.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

class TestWidgets : public QObject
{
    Q_OBJECT
private slots:
    // Columns: the index set first, the value then passed to setItemIndex, the index expected
    // after it, and the Click signals that second call emits. With two items, any negative value
    // clears to -1 and anything past the end clamps to 1: 7 from 0 moves to 1 and clicks once,
    // while 7 from 1 changes nothing and stays silent.
    void radioIndexClamping_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("set");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("clicks");
        QTest::newRow("no choice to first") << -1 << 0 << 0 << 1;
        QTest::newRow("first to second") << 0 << 1 << 1 << 1;
        QTest::newRow("same index again") << 1 << 1 << 1 << 0;
        QTest::newRow("-1 clears, no click") << 1 << -1 << -1 << 0;
        QTest::newRow("-5 clears, no click") << 0 << -5 << -1 << 0;
        QTest::newRow("-5 without choice") << -1 << -5 << -1 << 0;
        QTest::newRow("7 selects the last item") << 0 << 7 << 1 << 1;
        QTest::newRow("7 on the last item already") << 1 << 7 << 1 << 0;
    }
    void radioIndexClamping()
    {
        QFETCH(int, start);
        QFETCH(int, set);
        QFETCH(int, expected);
        QFETCH(int, clicks);
        TsRadioGroup group;
        group.setItems({QStringLiteral("Да"), QStringLiteral("Нет")});
        group.setItemIndex(start);
        QCOMPARE(group.ItemIndex(), start);

        // The spy is made after the starting index is set, so only clicks from the call under test
        // are counted.
        QSignalSpy click(&group, &TsRadioGroup::Click);
        group.setItemIndex(set);
        QCOMPARE(group.ItemIndex(), expected);
        QCOMPARE(click.count(), clicks);
        // Exactly the button at the expected index is checked, or none when the expected index is
        // -1.
        const QList<QRadioButton *> buttons = group.findChildren<QRadioButton *>();
        QCOMPARE(buttons.size(), 2);
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons.at(i)->isChecked(), i == expected);
    }

    void radioUserClick()
    {
        QWidget window;
        auto *group = new TsRadioGroup(&window);
        // Button names are the group's name plus an underscore and the item's index, which is how
        // rgSize_0 and rgSize_1 are found below.
        group->setObjectName(QStringLiteral("rgSize"));
        group->setCaption(QStringLiteral("Размер"));
        group->setItems({QStringLiteral("размер"), QStringLiteral("как предыдущий")});
        window.show();
        // Mouse clicks need a shown window, so the test waits until it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        auto *second = window.findChild<QRadioButton *>(QStringLiteral("rgSize_1"));
        QVERIFY(second);
        QCOMPARE(second->text(), QStringLiteral("как предыдущий"));
        QSignalSpy click(group, &TsRadioGroup::Click);
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(group->ItemIndex(), 1);
        QCOMPARE(click.count(), 1);

        // Clicking the chosen item again changes nothing.
        QTest::mouseClick(second, Qt::LeftButton);
        QCOMPARE(click.count(), 1);

        auto *first = window.findChild<QRadioButton *>(QStringLiteral("rgSize_0"));
        QVERIFY(first);
        // Choosing the other item is a change again, so the count reaches two, and the caption
        // stays as set.
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(group->ItemIndex(), 0);
        QCOMPARE(click.count(), 2);
        QCOMPARE(group->Caption(), QStringLiteral("Размер"));
    }

    void radioSetItemsClearsChoice()
    {
        TsRadioGroup group;
        group.setItems({QStringLiteral("a"), QStringLiteral("b")});
        group.setItemIndex(1);
        QSignalSpy click(&group, &TsRadioGroup::Click);

        // Replacing the items drops the choice to -1 without emitting Click, even though index 1
        // was chosen.
        group.setItems({QStringLiteral("#2006.000"), QStringLiteral("#2006.001")});
        QCOMPARE(group.ItemIndex(), -1);
        QCOMPARE(group.Items(), QStringList({"#2006.000", "#2006.001"}));
        group.setItems({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        QCOMPARE(group.Items().size(), 3);
        QCOMPARE(group.findChildren<QRadioButton *>().size(), 3);
        QCOMPARE(group.ItemIndex(), -1);
        QCOMPARE(click.count(), 0);

        // After a choice was cleared, setting it again is a change and clicks.
        group.setItemIndex(1);
        QCOMPARE(click.count(), 1);
        // With no items, index 0 is out of range and leaves the choice at -1, so no click follows.
        group.setItems({});
        QCOMPARE(group.ItemIndex(), -1);
        group.setItemIndex(0);
        QCOMPARE(group.ItemIndex(), -1);
        QCOMPARE(click.count(), 1);
    }

    void radioButtonsFollowTheGroupName()
    {
        TsRadioGroup group;
        group.setItems({QStringLiteral("a"), QStringLiteral("b")});
        // The name is set after the items exist, so the buttons already built are renamed to
        // follow it.
        group.setObjectName(QStringLiteral("rgColor"));
        QVERIFY(group.findChild<QRadioButton *>(QStringLiteral("rgColor_0")));
        QVERIFY(group.findChild<QRadioButton *>(QStringLiteral("rgColor_1")));
    }

    void editChangeOnCodeAndTyping()
    {
        TsEdit edit;
        QSignalSpy change(&edit, &TsEdit::Change);
        edit.setText(QStringLiteral("100"));
        // Each setText that changes the text emits one Change; setting the same text again emits
        // none, and clearing emits the second.
        QCOMPARE(change.count(), 1);
        QCOMPARE(edit.Text(), QStringLiteral("100"));
        edit.setText(QStringLiteral("100"));
        QCOMPARE(change.count(), 1);
        edit.setText(QString());
        QCOMPARE(change.count(), 2);
        QTest::keyClicks(&edit, QStringLiteral("24"));
        // Typing 24 is two keystrokes, each changing the text, so the count goes from 2 to 4.
        QCOMPARE(change.count(), 4);
        QCOMPARE(edit.Text(), QStringLiteral("24"));
    }

    // Leaving an edit for another control is an exit; the window losing the focus is not.
    void editExit()
    {
        QWidget window;
        auto *layout = new QHBoxLayout(&window);
        auto *edit = new TsEdit;
        auto *next = new TsEdit;
        layout->addWidget(edit);
        layout->addWidget(next);
        QWidget other;
        window.show();
        other.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus();
        QSignalSpy exit(edit, &TsEdit::Exit);

        // Activating another window takes focus from the whole window; that must not count as an
        // exit, and reactivating gives focus back to edit.
        QApplication::setActiveWindow(&other);
        QCOMPARE(exit.count(), 0);
        QApplication::setActiveWindow(&window);
        QCOMPARE(QApplication::focusWidget(), edit);
        // Tab moves focus to next within the same window, which is the one exit counted.
        QTest::keyClick(edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
        QCOMPARE(exit.count(), 1);
    }
};

QTEST_MAIN(TestWidgets)
#include "tst_widgets.moc"
