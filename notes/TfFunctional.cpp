#include "TfFunctional.h"

#include <QBoxLayout>
#include <QLabel>
#include <QTimer>

TfFunctional::TfFunctional(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("fFunctional"));
    pnScroller = new QWidget(this);
    pnScroller->setObjectName(QStringLiteral("pnScroller"));
    auto *row = new QHBoxLayout(pnScroller);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    pnImgLeft = new QWidget(pnScroller);
    pnImgLeft->setObjectName(QStringLiteral("pnImgLeft"));
    pnImgLeft->setFixedWidth(13);
    scroller = new QWidget(pnScroller);
    scroller->setObjectName(QStringLiteral("scroller"));
    pnImgRight = new QWidget(pnScroller);
    pnImgRight->setObjectName(QStringLiteral("pnImgRight"));
    pnImgRight->setFixedWidth(13);
    row->addWidget(pnImgLeft);
    row->addWidget(scroller, 1);
    row->addWidget(pnImgRight);
    Image1 = new QLabel(pnImgLeft);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->hide();
    Image2 = new QLabel(pnImgRight);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->hide();
    Timer1 = new QTimer(this);
    Timer1->setInterval(10);
    Timer2 = new QTimer(this);
    Timer2->setInterval(10);
    pnScroller->hide();
}

TfFunctional::~TfFunctional() = default;

QList<QWidget *> TfFunctional::picturePanelWidgets() const
{
    return scroller->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

void TfFunctional::lendStrip(QWidget *notePanel)
{
    if (pnScroller->parentWidget() == notePanel)
        return;
    if (auto *box = qobject_cast<QBoxLayout *>(notePanel->layout()))
        box->insertWidget(qMin(1, box->count()), pnScroller);
    else
        pnScroller->setParent(notePanel);
}

void TfFunctional::setFileNameLabelHeights(int) {}

void TfFunctional::setVisibleImgScroll() {}

void TfFunctional::scrollerResize() {}

void TfFunctional::readPictures(QWidget *) {}

int TfFunctional::storePicture(int, const QByteArray &, const QImage &, const QString &,
                               const QString &)
{
    return 0;
}

QString TfFunctional::firstPictureName() const
{
    return QString();
}
