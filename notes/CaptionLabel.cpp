/*
 * Paints the label's text cut to its current width with a trailing ellipsis. It reports zero width
 * to layouts, so the caption bar never grows for a long caption.
 */
#include "CaptionLabel.h"

#include <QPainter>

CaptionLabel::CaptionLabel(QWidget *parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

QString CaptionLabel::shownText() const
{
    // qMax keeps the width from going negative when the contents rect collapses.
    return fontMetrics().elidedText(text(), Qt::ElideRight, qMax(0, contentsRect().width()));
}

QSize CaptionLabel::minimumSizeHint() const
{
    return QSize(0, QLabel::minimumSizeHint().height());
}

QSize CaptionLabel::sizeHint() const
{
    return QSize(0, QLabel::sizeHint().height());
}

void CaptionLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    // The elided text is drawn here with the label's own alignment, instead of the whole text.
    painter.drawText(contentsRect(), int(alignment()), shownText());
}
