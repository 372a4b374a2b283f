#include "Boxes.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <memory>

namespace {

const char *const BoxProperty = "tacklyBox";

// Where the keyboard was before a box: when the box closes, the window manager would give it to
// whichever window of the program it picks.
struct KeyboardPlace
{
    QPointer<QWidget> window = QApplication::activeWindow();
    QPointer<QWidget> focus = window ? window->focusWidget() : nullptr;

    void giveBack() const
    {
        if (!window || !window->isVisible() || window->isMinimized())
            return;
        if (focus && focus->window() == window && focus->isVisible())
            focus->setFocus(Qt::ActiveWindowFocusReason);
        window->activateWindow();
    }
};

struct OpenBox
{
    QPointer<QDialog> dialog;
    KeyboardPlace before;
};

struct State
{
    QList<OpenBox> open; // outermost first
    QList<QPointer<QMessageBox>> notices;
    std::function<void()> afterEnd;
};

State &state()
{
    static State s;
    return s;
}

// Escape, the frame's close button and Alt+F4 close the box without pressing any of its
// buttons: QMessageBox itself would press one of them (the wrong one for a question that can
// lose text), or, with several that say no, ignore the key.
class MessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    void closeEvent(QCloseEvent *event) override { QDialog::closeEvent(event); }
};

QMessageBox::Icon icon(Boxes::Kind kind)
{
    switch (kind) {
    case Boxes::Kind::Plain:
        return QMessageBox::NoIcon;
    case Boxes::Kind::Information:
        return QMessageBox::Information;
    case Boxes::Kind::Warning:
        return QMessageBox::Warning;
    case Boxes::Kind::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

// Runs what waited for the boxes to end, from the event loop: by then the handler that opened
// the outermost box has returned.
void runAfterEndLater()
{
    QTimer::singleShot(0, qApp, [] {
        const std::function<void()> then = std::exchange(state().afterEnd, nullptr);
        if (then)
            then();
    });
}

QString titleOrName(const QString &title)
{
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

std::unique_ptr<MessageBox> makeBox(const QString &text, Boxes::Kind kind, const QString &title,
                                    QWidget *parent)
{
    auto box = std::make_unique<MessageBox>(icon(kind), titleOrName(title), text,
                                            QMessageBox::NoButton, parent);
    box->setProperty(BoxProperty, true);
    return box;
}

// The box takes Qt's own size for its text, which wraps beyond a sensible width. The window
// manager writes the title into the frame beside its buttons, which Qt leaves too little room
// for: a short message's title would be cut ("Ош... ода"). A spacer as wide as both makes the
// box at least that wide, and the text is laid out in that width.
void keepTitleWhole(QMessageBox &box)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    const int width = Boxes::titleWidth(box, box.windowTitle());
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

// Asked for the window below before a box closing goes: a window manager that sees the box go
// while it has the keyboard hands the keyboard to a window of its own choice first, which then
// takes it as a visit (the archive reads its list, an edit of the settings counts as left).
class BoxClosing : public QObject
{
public:
    BoxClosing()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close) {
            for (const OpenBox &box : std::as_const(state().open)) {
                if (box.dialog == watched)
                    box.before.giveBack();
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int Boxes::exec(QDialog &dialog)
{
    State &s = state();
    if (s.afterEnd)
        return QDialog::Rejected;
    dialog.setProperty(BoxProperty, true);

    // Notes kept on top share the window manager's top layer: a box in that layer too, mapped
    // after them and activated, stands above all of them.
    if (!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowModality(Qt::ApplicationModal);

    static BoxClosing *const closing = new BoxClosing;
    Q_UNUSED(closing);
    KeyboardPlace before;
    if (before.window == &dialog)
        before.window = before.focus = nullptr;
    s.open.append({&dialog, before});
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    const int result = dialog.exec();
    s.open.removeIf([&dialog](const OpenBox &box) { return !box.dialog || box.dialog == &dialog; });
    // Again, for a box that went without being closed.
    before.giveBack();

    if (s.open.isEmpty() && s.afterEnd)
        runAfterEndLater();
    return result;
}

void Boxes::message(const QString &text, Kind kind, const QString &title, QWidget *parent)
{
    choose(text, {QString()}, kind, title, parent);
}

int Boxes::choose(const QString &text, const QStringList &buttons, Kind kind, const QString &title,
                  QWidget *parent)
{
    const std::unique_ptr<MessageBox> box = makeBox(text, kind, title, parent);
    box->setObjectName(QStringLiteral("messageBox"));
    QList<QAbstractButton *> added;
    for (const QString &caption : buttons) {
        // An empty caption is the platform's own OK, in the user's language.
        QAbstractButton *button =
            caption.isEmpty() ? box->addButton(QMessageBox::Ok)
                              : box->addButton(caption, added.isEmpty() ? QMessageBox::AcceptRole
                                                                        : QMessageBox::RejectRole);
        added.append(button);
    }
    if (!added.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    keepTitleWhole(*box);
    exec(*box);
    return int(added.indexOf(box->clickedButton()));
}

void Boxes::notify(const QString &text, Kind kind, const QString &title)
{
    State &s = state();
    std::unique_ptr<MessageBox> box = makeBox(text, kind, title, nullptr);
    box->setObjectName(QStringLiteral("noticeBox"));
    box->addButton(QMessageBox::Ok);
    // Above the notes like every box, but neither modal nor activated: keys typed meanwhile go
    // on reaching the window they were meant for.
    box->setWindowModality(Qt::NonModal); // before the flag, which it resets
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    keepTitleWhole(*box);
    s.notices.removeAll(nullptr);
    s.notices.append(box.get());
    box.release()->show();
}

void Boxes::closeNotices()
{
    const QList<QPointer<QMessageBox>> notices = std::exchange(state().notices, {});
    for (const QPointer<QMessageBox> &notice : notices)
        delete notice.data();
}

bool Boxes::isBox(const QObject *window)
{
    return window && window->property(BoxProperty).toBool();
}

int Boxes::titleWidth(const QWidget &window, const QString &title)
{
    // What the frame puts in the title bar beside the title: the window's icon and its buttons.
    constexpr int FrameButtons = 120;
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(title) + FrameButtons;
}

int Boxes::depth()
{
    return int(state().open.size());
}

void Boxes::endAll(std::function<void()> then)
{
    State &s = state();
    s.afterEnd = std::move(then);
    if (s.open.isEmpty()) {
        runAfterEndLater();
        return;
    }
    // Innermost first: each exec returns to the box below it.
    for (auto it = s.open.crbegin(); it != s.open.crend(); ++it) {
        if (it->dialog)
            it->dialog->reject();
    }
}
