/*
 * The drag bar under a picture strip, docked right after its strip in a box layout. Pressing it
 * starts a drag and moving the held pointer changes the strip's fixed height. Each accepted height
 * moves the bar along and is emitted as dragged, while release puts the bar back at the column it
 * was pressed in. control must be set, and position called, before a drag does anything.
 */
#include "TPSplitter.h"

#include "Rounding.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>

TPSplitter::TPSplitter(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(BarHeight);
    setCursor(Qt::SplitVCursor);
    auto *box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    image = new QLabel(this);
    image->setObjectName(QStringLiteral("image"));
    image->setAlignment(Qt::AlignCenter);
    image->setCursor(Qt::SplitVCursor);
    // The bar handles the mouse over its picture as over itself.
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    box->addWidget(image);
}

void TPSplitter::setGrip(const QPixmap &picture)
{
    image->setPixmap(picture);
}

void TPSplitter::position()
{
    if (!control || !control->parentWidget())
        return;
    if (auto *box = qobject_cast<QBoxLayout *>(control->parentWidget()->layout())) {
        const int at = box->indexOf(control);
        // The bar must follow its strip directly in the layout, so it is taken out and put back
        // right after control when anything stands between them.
        if (at >= 0 && box->indexOf(this) != at + 1) {
            box->removeWidget(this);
            box->insertWidget(box->indexOf(control) + 1, this);
        }
    }
    setGeometry(control->x(), control->y() + control->height(), control->width(), BarHeight);
    if (parentWidget()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, parentWidget()->palette().color(QPalette::Window));
        setPalette(p);
        setAutoFillBackground(true);
    }
}

void TPSplitter::mousePressEvent(QMouseEvent *event)
{
    // The column at the press, so the release can put the bar back there whatever the moves did to
    // it.
    wleft = x();
    mDown = true;
    event->accept();
}

void TPSplitter::mouseReleaseEvent(QMouseEvent *event)
{
    move(wleft, y());
    mDown = false;
    event->accept();
}

void TPSplitter::mouseMoveEvent(QMouseEvent *event)
{
    // The pointer's y is relative to the bar's top, rounded to whole pixels, so it is the change
    // of the strip's height.
    if (mDown)
        wwMouseMove(roundHalfEven(event->position().y()));
    event->accept();
}

void TPSplitter::wwMouseMove(int y)
{
    if (!mDown || !control || !parentWidget())
        return;
    // For example, a strip of 150 pixels and a move 12 pixels down give 162, cut to maximum if it
    // is lower. In a parent 300 high, that is taken only if it is above 10, below 290 and
    // different from 150.
    const int height = qMin(control->height() + y, maximum);
    if (height <= Margin || height >= parentWidget()->height() - Margin ||
        height == control->height())
        return;
    // The strip's new height resizes its pictures and is stored with the note.
    const int change = height - control->height();
    control->setFixedHeight(height);
    // Moved at once, so that the next move is measured from the new place.
    move(x(), this->y() + change);
    emit dragged(height);
}
