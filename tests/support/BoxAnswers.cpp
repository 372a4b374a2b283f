#include "BoxAnswers.h"

#include "Boxes.h"
#include "TfMesageDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

BoxAnswers *current = nullptr;

// How often a dialog has shown as a box: the program shows one dialog for many boxes (its
// message form), and a box that went without an answer may show again at once as the next one.
const char *const Showing = "boxAnswersShowing";

QString runningTest()
{
    return QLatin1String(QTest::currentTestFunction()) + QLatin1Char('/') +
           QLatin1String(QTest::currentDataTag());
}

BoxAnswers::Box describe(const QDialog &dialog)
{
    BoxAnswers::Box box{dialog.windowTitle(), QString(), {}};
    if (const auto *message = qobject_cast<const QMessageBox *>(&dialog)) {
        box.text = message->text();
        for (const QAbstractButton *button : message->buttons())
            box.buttons.append(button->text());
    } else if (qobject_cast<const TfMesageDlg *>(&dialog)) {
        if (const auto *label = dialog.findChild<QLabel *>(QStringLiteral("Label1")))
            box.text = label->text();
    }
    return box;
}

// A person answers a box once it is in front of them: the open modal window, with the keyboard.
// A notice is never given the keyboard.
bool facesThePerson(const QDialog &box)
{
    if (!box.isModal())
        return true;
    // On the offscreen platform a window shown again keeps the focus it had when it was hidden,
    // and its widget is never told that it is active again: the platform's focus counts too.
    const bool keyboard =
        box.isActiveWindow() ||
        (box.windowHandle() && QGuiApplication::focusWindow() == box.windowHandle());
    return QApplication::activeModalWidget() == &box && keyboard;
}

// As a window manager does, the window a box belongs to has the keyboard again once the box is
// gone, before the person types on. (Where the keyboard goes after a box of no window is up to
// the program.)
void giveKeyboardToOwner(const QDialog &box)
{
    QWidget *owner = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    if (box.isModal() && box.isHidden() && owner && owner->isVisible())
        QApplication::setActiveWindow(owner);
}

} // namespace

BoxAnswers::BoxAnswers(int waitMs)
    : m_waitMs(waitMs)
    , m_test(runningTest())
    , m_outer(std::exchange(current, this))
{
    qApp->installEventFilter(this);
}

BoxAnswers::~BoxAnswers()
{
    current = m_outer;
    for (const QPointer<QDialog> &box : std::as_const(m_open)) {
        if (box && box->isVisible())
            box->reject();
    }
}

void BoxAnswers::next(Answer answer)
{
    followTest();
    m_queue.append({std::move(answer), QDeadlineTimer(m_waitMs)});
}

BoxAnswers::Answer BoxAnswers::press(int button)
{
    return [button](QDialog &box) { pressButton(box, button); };
}

BoxAnswers::Answer BoxAnswers::accept()
{
    return [](QDialog &box) { box.accept(); };
}

BoxAnswers::Answer BoxAnswers::reject()
{
    return [](QDialog &box) { box.reject(); };
}

void BoxAnswers::pressButton(QDialog &box, int button)
{
    auto *message = qobject_cast<QMessageBox *>(&box);
    QVERIFY2(message, qPrintable(box.objectName() + QStringLiteral(" is no message box")));
    QAbstractButton *pressed = message->buttons().value(button);
    QVERIFY2(pressed,
             qPrintable(QStringLiteral("no button %1 in \"%2\"").arg(button).arg(message->text())));
    pressed->click();
}

const QList<BoxAnswers::Box> &BoxAnswers::boxes()
{
    followTest();
    return m_boxes;
}

QStringList BoxAnswers::shown()
{
    QStringList shown;
    for (const Box &box : boxes())
        shown.append(box.title + QStringLiteral(": ") + box.text);
    return shown;
}

QStringList BoxAnswers::texts()
{
    QStringList texts;
    for (const Box &box : boxes())
        texts.append(box.text);
    return texts;
}

int BoxAnswers::missing()
{
    followTest();
    return int(m_queue.size()) + m_missed;
}

void BoxAnswers::clear()
{
    followTest();
    m_boxes.clear();
}

bool BoxAnswers::eventFilter(QObject *watched, QEvent *event)
{
    if (current == this && event->type() == QEvent::Show && !event->spontaneous()) {
        auto *box = qobject_cast<QDialog *>(watched);
        if (box && box->isWindow() && Boxes::isBox(box) && !m_open.contains(box))
            arrived(box);
    }
    // A box that went: shown again, it is the next box.
    if (current == this && event->type() == QEvent::Hide && !event->spontaneous())
        m_open.removeAll(qobject_cast<QDialog *>(watched));
    return QObject::eventFilter(watched, event);
}

void BoxAnswers::failOnAnyBox()
{
    if (current)
        return;
    auto *guard = new BoxAnswers;
    guard->setParent(qApp);
    guard->m_failOnAnyBox = true;
}

void BoxAnswers::followTest()
{
    const QString test = runningTest();
    if (test == m_test)
        return;
    m_test = test;
    m_queue.clear();
    m_missed = 0;
    m_boxes.clear();
}

BoxAnswers::Answer BoxAnswers::take()
{
    while (!m_queue.isEmpty()) {
        Queued queued = m_queue.takeFirst();
        if (!queued.deadline.hasExpired())
            return std::move(queued.answer);
        ++m_missed;
    }
    return nullptr;
}

void BoxAnswers::arrived(QDialog *box)
{
    followTest();
    m_boxes.append(describe(*box));
    m_open.append(box);
    const int showing = box->property(Showing).toInt() + 1;
    box->setProperty(Showing, showing);
    if (m_failOnAnyBox) {
        const Box &shown = m_boxes.last();
        QTest::qFail(qPrintable(QStringLiteral("a box nobody expected: ") + shown.title +
                                QStringLiteral(": ") + shown.text),
                     __FILE__, __LINE__);
    }
    // Looked at from the event loop, as the box's own loop runs: each box apart, so that a box
    // opened from an answer is answered while the answer waits for it.
    auto *look = new QTimer(this);
    look->setInterval(10);
    connect(look, &QTimer::timeout, this,
            [this, look, box = QPointer<QDialog>(box), showing, answer = take(), test = m_test,
             patience = QDeadlineTimer(m_waitMs)] {
                // The box as it showed this time, not the next box on the same dialog.
                const bool same = box && box->property(Showing).toInt() == showing;
                const bool open = same && box->isVisible();
                if (open && !facesThePerson(*box)) {
                    if (!patience.hasExpired())
                        return;
                    qWarning("The box \"%s\" never had the keyboard; it is answered all the same.",
                             qPrintable(box->windowTitle()));
                }
                look->stop();
                if (answer && open && test == runningTest())
                    answer(*box);
                else if (answer && test == m_test)
                    ++m_missed; // the box went before it could be answered
                if (open && box->isVisible())
                    box->reject();
                if (same) {
                    giveKeyboardToOwner(*box);
                    m_open.removeAll(box);
                }
                m_open.removeAll(nullptr);
                look->deleteLater();
            });
    look->start();
}
