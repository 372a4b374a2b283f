#include "Boxes.h"

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

namespace {

struct State
{
    QList<QPointer<QDialog>> open; // outermost first
    std::function<void()> afterEnd;
    Boxes::Answerer answerer;
};

State &state()
{
    static State s;
    return s;
}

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

} // namespace

int Boxes::exec(QDialog &dialog)
{
    State &s = state();
    if (s.afterEnd)
        return QDialog::Rejected;
    if (s.answerer)
        return s.answerer(dialog);

    // Notes kept on top share the window manager's top layer: a box in that layer too, mapped
    // after them and activated, stands above all of them.
    if (!dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        dialog.setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog.setWindowModality(Qt::ApplicationModal);

    s.open.append(&dialog);
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
    const int result = dialog.exec();
    s.open.removeAll(&dialog);
    s.open.removeAll(nullptr);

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
    QMessageBox box(icon(kind), titleOrName(title), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("messageBox"));
    QList<QAbstractButton *> added;
    for (const QString &caption : buttons) {
        // An empty caption is the platform's own OK, in the user's language.
        QAbstractButton *button =
            caption.isEmpty() ? box.addButton(QMessageBox::Ok)
                              : box.addButton(caption, added.isEmpty() ? QMessageBox::AcceptRole
                                                                       : QMessageBox::RejectRole);
        added.append(button);
    }
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton *>(added.first()));
    if (added.size() == 1)
        box.setEscapeButton(added.first());
    // The window manager writes the title into the frame beside its buttons: a box narrower than
    // that cuts a short message's title ("Ош... ода").
    if (auto *label = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
        constexpr int FrameButtons = 120;
        label->setMinimumWidth(box.fontMetrics().horizontalAdvance(box.windowTitle()) +
                               FrameButtons);
    }
    const int result = exec(box);
    if (state().answerer)
        return result;
    return int(added.indexOf(box.clickedButton()));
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
        if (*it)
            (*it)->reject();
    }
}

void Boxes::setAnswerer(Answerer answerer)
{
    state().answerer = std::move(answerer);
}
