#include "Boxes.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QKeyEvent>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QWindow>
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

struct Notice
{
    QString cause;
    QPointer<QMessageBox> box;
    bool waiting = false; // came while a box waited for an answer: shown once none does
};

struct State
{
    QList<OpenBox> open; // outermost first
    QList<Notice> notices;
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

public:
    static constexpr QChar WrapMark = QChar(0x200B); // zero-width space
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

// Qt wraps a message between words and after a slash. A piece between two such places that is
// wider than the width it wraps at (a folder's long name in a path) would widen the box, up to a
// limit where it is cut off: it gets a mark at every character boundary instead, so that it
// wraps anywhere, like a long word in a note. What is copied from the box leaves them out.
constexpr int WidestPiece = 400;

void copyWithoutMarks(QMessageBox &box)
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    const auto unmark = [clipboard, &box](QClipboard::Mode mode) {
        const QString copied = clipboard->text(mode);
        if (copied.contains(MessageBox::WrapMark) && box.text().contains(copied))
            clipboard->setText(QString(copied).remove(MessageBox::WrapMark), mode);
    };
    QObject::connect(clipboard, &QClipboard::dataChanged, &box,
                     [unmark] { unmark(QClipboard::Clipboard); });
    QObject::connect(clipboard, &QClipboard::selectionChanged, &box,
                     [unmark] { unmark(QClipboard::Selection); });
}

void letLongPiecesWrap(QMessageBox &box)
{
    const QString text = box.text();
    const QFontMetrics metrics(box.font());
    QString wrapping;
    QTextBoundaryFinder lines(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    for (qsizetype to = lines.toNextBoundary(); to > 0; to = lines.toNextBoundary()) {
        const QString piece = text.mid(from, to - from);
        from = to;
        if (metrics.horizontalAdvance(piece) <= WidestPiece) {
            wrapping += piece;
            continue;
        }
        QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, piece);
        qsizetype start = 0;
        for (qsizetype end = characters.toNextBoundary(); end > 0;
             end = characters.toNextBoundary()) {
            wrapping += piece.mid(start, end - start);
            if (end < piece.size())
                wrapping += MessageBox::WrapMark;
            start = end;
        }
    }
    if (wrapping == text)
        return;
    box.setText(wrapping);
    copyWithoutMarks(box);
}

template<class Box>
std::unique_ptr<Box> makeBox(const QString &text, Boxes::Kind kind, const QString &title,
                             QWidget *parent)
{
    auto box =
        std::make_unique<Box>(icon(kind), titleOrName(title), text, QMessageBox::NoButton, parent);
    box->setProperty(BoxProperty, true);
    letLongPiecesWrap(*box);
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

bool isNotice(const QWidget *window)
{
    for (const Notice &notice : std::as_const(state().notices)) {
        if (notice.box == window)
            return true;
    }
    return false;
}

// The window of the program that has the keyboard, unless it is a notice.
const QWidget *keyboardWindow()
{
    const QWidget *window = QApplication::activeWindow();
    return window && window->isVisible() && !isNotice(window) ? window : nullptr;
}

// The top-left corners of a window of size outer in the corners of area, the corner by the
// notification area first: the bottom right, where most desktops keep it, or the top right when
// the desktop's panel runs along the top of the screen.
QList<QPoint> corners(const QSize &outer, const QRect &area, const QRect &screen)
{
    const int left = area.left();
    const int right = area.right() + 1 - outer.width();
    const int top = area.top();
    const int bottom = area.bottom() + 1 - outer.height();
    if (area.top() > screen.top() && area.bottom() == screen.bottom())
        return {{right, top}, {left, top}, {right, bottom}, {left, bottom}};
    return {{right, bottom}, {left, bottom}, {right, top}, {left, top}};
}

// Right of window, left of it, below and above it, each moved into area as far as it fits.
QList<QPoint> besides(const QRect &window, const QSize &outer, const QRect &area)
{
    const auto inArea = [&](int x, int y) {
        return QPoint(qMax(area.left(), qMin(x, area.right() + 1 - outer.width())),
                      qMax(area.top(), qMin(y, area.bottom() + 1 - outer.height())));
    };
    return {inArea(window.right() + 1, window.top()),
            inArea(window.left() - outer.width(), window.top()),
            inArea(window.left(), window.bottom() + 1),
            inArea(window.left(), window.top() - outer.height())};
}

// Where a notice goes: the first of the corners and the places beside the window that has the
// keyboard that covers neither it nor another notice; when none is free, the one that covers
// least of them.
void placeNotice(QWidget &notice)
{
    const QWidget *keyboard = keyboardWindow();
    const QScreen *screen = keyboard ? keyboard->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame is known once the window manager has framed the notice.
    const QWindow *handle = notice.windowHandle();
    const QSize outer = notice.size().grownBy(handle ? handle->frameMargins() : QMargins());

    QList<QRect> covered;
    QList<QPoint> places = corners(outer, area, screen->geometry());
    if (keyboard) {
        covered.append(keyboard->frameGeometry());
        places += besides(keyboard->frameGeometry(), outer, area);
    }
    for (const Notice &other : std::as_const(state().notices)) {
        if (other.box && other.box != &notice && other.box->isVisible())
            covered.append(other.box->frameGeometry());
    }
    const auto coveredArea = [&](const QPoint &place) {
        qint64 sum = 0;
        for (const QRect &window : std::as_const(covered)) {
            const QRect both = window.intersected(QRect(place, outer));
            sum += qint64(both.width()) * both.height();
        }
        return sum;
    };
    QPoint best = places.constFirst();
    qint64 least = coveredArea(best);
    for (const QPoint &place : std::as_const(places)) {
        if (least == 0)
            break;
        if (const qint64 sum = coveredArea(place); sum < least) {
            best = place;
            least = sum;
        }
    }
    notice.move(best);
}

// A notice takes its place as it shows, when its size is known, and again once the window
// manager has framed it.
class NoticeBox : public MessageBox
{
public:
    using MessageBox::MessageBox;

protected:
    void showEvent(QShowEvent *event) override
    {
        MessageBox::showEvent(event);
        placeNotice(*this);
        if (windowHandle() && !windowHandle()->isExposed())
            windowHandle()->installEventFilter(this);
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == windowHandle() && event->type() == QEvent::Expose &&
            windowHandle()->isExposed()) {
            watched->removeEventFilter(this);
            placeNotice(*this);
        }
        return MessageBox::eventFilter(watched, event);
    }
};

// Moves every notice off the window that has the keyboard, when the keyboard goes to a window
// under one, or that window moves under one or grows under it.
class NoticesKeepClear : public QObject
{
public:
    NoticesKeepClear()
        : QObject(qApp)
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::WindowActivate || type == QEvent::Move || type == QEvent::Resize) {
            const QWidget *keyboard = keyboardWindow();
            if (keyboard && watched == keyboard) {
                for (const Notice &notice : std::as_const(state().notices)) {
                    if (notice.box && notice.box->isVisible() &&
                        notice.box->frameGeometry().intersects(keyboard->frameGeometry()))
                        placeNotice(*notice.box);
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

void showWaitingNotices()
{
    for (Notice &notice : state().notices) {
        if (notice.box && std::exchange(notice.waiting, false))
            notice.box->show();
    }
}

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
    else if (s.open.isEmpty())
        showWaitingNotices();
    return result;
}

void Boxes::message(const QString &text, Kind kind, const QString &title, QWidget *parent)
{
    choose(text, {QString()}, kind, title, parent);
}

int Boxes::choose(const QString &text, const QStringList &buttons, Kind kind, const QString &title,
                  QWidget *parent)
{
    const std::unique_ptr<MessageBox> box = makeBox<MessageBox>(text, kind, title, parent);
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

void Boxes::notify(const QString &text, Kind kind, const QString &title, const QString &cause)
{
    static NoticesKeepClear *const keepClear = new NoticesKeepClear;
    Q_UNUSED(keepClear);
    const QString key = cause.isEmpty() ? text : cause;
    withdraw(key);
    std::unique_ptr<NoticeBox> box = makeBox<NoticeBox>(text, kind, title, nullptr);
    box->setObjectName(QStringLiteral("noticeBox"));
    box->addButton(QMessageBox::Ok);
    // Above the notes like every box, but neither modal nor activated: keys typed meanwhile go
    // on reaching the window they were meant for.
    box->setWindowModality(Qt::NonModal); // before the flag, which it resets
    box->setWindowFlag(Qt::WindowStaysOnTopHint);
    box->setAttribute(Qt::WA_ShowWithoutActivating);
    box->setAttribute(Qt::WA_DeleteOnClose);
    keepTitleWhole(*box);
    State &s = state();
    const bool waiting = !s.open.isEmpty();
    s.notices.append({key, box.get(), waiting});
    if (!waiting)
        box->show();
    box.release();
}

void Boxes::withdraw(const QString &cause)
{
    State &s = state();
    QList<QPointer<QMessageBox>> gone;
    s.notices.removeIf([&](const Notice &notice) {
        if (notice.box && notice.cause != cause)
            return false;
        gone.append(notice.box);
        return true;
    });
    for (const QPointer<QMessageBox> &box : std::as_const(gone))
        delete box.data();
}

void Boxes::closeNotices()
{
    const QList<Notice> notices = std::exchange(state().notices, {});
    for (const Notice &notice : notices)
        delete notice.box.data();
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
