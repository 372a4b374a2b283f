#include "TPSplitter.h"

#include <QBoxLayout>
#include <QLabel>

TPSplitter::TPSplitter(QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(10);
    setCursor(Qt::SplitVCursor);
    image = new QLabel(this);
    image->setAlignment(Qt::AlignCenter);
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
        if (at >= 0 && box->indexOf(this) != at + 1) {
            box->removeWidget(this);
            box->insertWidget(box->indexOf(control) + 1, this);
        }
    }
    image->setGeometry(rect());
}
