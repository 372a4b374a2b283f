#pragma once

#include <QDeadlineTimer>
#include <QDialog>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>

// Answers the program's boxes (every window shown through Boxes: message boxes, the message
// form, about, the font and colour dialogs, notices) as a person does, on the screen. While it
// lives, every box that shows is recorded, and once it is the open modal window and active (a
// notice: once it shows) the next answer the test queued runs with it from the event loop.
//
// No box outlives its answer: one still open when the answer returns (a check inside it failed,
// or it only read the box) is rejected, and so is a box nobody queued an answer for. So a
// failing test goes on and fails where it checks, instead of hanging in the box's event loop.
// When a box that belongs to a window is gone, that window has the keyboard again at once, as
// the window manager gives it back.
//
// The queue and the record belong to the running test function and data row: a new one starts
// with neither, so an answer never runs after the test that queued it (its captures are gone).
// Of several instances alive, the newest answers.
class BoxAnswers : public QObject
{
public:
    // Reads the box and presses one of its buttons; QVERIFY and QCOMPARE may be used inside.
    using Answer = std::function<void(QDialog &box)>;

    // What a box said when it showed.
    struct Box
    {
        QString title;
        QString text;        // of a message box or the message form
        QStringList buttons; // of a message box, in the order of its answers
    };

    // An answer waits waitMs for its box; one whose box has not come by then counts as missing
    // and never runs. A box shown through Boxes waits as long to become active before its answer
    // runs anyway.
    explicit BoxAnswers(int waitMs = 5000);
    ~BoxAnswers() override;

    // Queues the answer for the next box to show.
    void next(Answer answer);

    // Answers for next(): press the message box's button of that index (as Boxes::choose counts
    // them); accept or reject any box.
    static Answer press(int button);
    static Answer accept();
    static Answer reject();
    // Inside an answer: presses the message box's button of that index (a failed check when the
    // box has no such button).
    static void pressButton(QDialog &box, int button);

    // Every box shown so far, in order.
    const QList<Box> &boxes();
    // "title: text" of each of them.
    QStringList shown();
    // The text of each of them.
    QStringList texts();
    // Queued answers that never ran: still waiting for their box, their box came too late, or
    // it went before it could be answered.
    int missing();
    // Forgets the boxes shown so far; the queue stays.
    void clear();

    // For tests that expect no box at all: unless an instance lives already, one lives from now
    // until the program ends, and a box that shows fails the running test (and is closed)
    // instead of waiting for an answer nobody gives.
    static void failOnAnyBox();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Queued
    {
        Answer answer;
        QDeadlineTimer deadline;
    };

    void followTest();
    Answer take();
    void arrived(QDialog *box);

    int m_waitMs;
    QString m_test; // function and data row the queue and record belong to
    QList<Queued> m_queue;
    int m_missed = 0;
    QList<Box> m_boxes;
    QList<QPointer<QDialog>> m_open; // shown and not answered yet
    BoxAnswers *m_outer;             // an instance that lived before this one: silent meanwhile
    bool m_failOnAnyBox = false;
};
