/*
 * Paints the small pictures that note windows show, and the application icon. Every picture except
 * the icon goes through cached: it is painted once under a key and then taken from QPixmapCache,
 * so each key must name every parameter that changes the drawing, and a picture the cache has
 * dropped is simply painted again. Most pictures are 18 px squares on a transparent ground, drawn
 * with one dark ink colour and antialiasing.
 */
#include "Glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

namespace Glyphs {

namespace {

constexpr int ButtonSize = 18;
const QColor Ink(40, 40, 60);

// A transparent ground lets the button's own background show through around the glyph.
QPixmap blank(int w = ButtonSize, int h = ButtonSize)
{
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

QPen inkPen(qreal width = 1.6)
{
    return QPen(Ink, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A picture every note window shows is painted once and then shared.
template<typename Paint>
QPixmap cached(const QString &key, Paint paint)
{
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = paint();
        QPixmapCache::insert(key, pixmap);
    }
    return pixmap;
}

} // namespace

// Only 1, 2 and 3 have colours of their own; 4, 0 and any other number give orange.
QColor swatchColor(int colorNumber)
{
    switch (colorNumber) {
    case 1:
        return QColor(0x59, 0xC2, 0xEF);
    case 2:
        return QColor(0x82, 0xB6, 0x4C);
    case 3:
        return QColor(0xCB, 0x4B, 0x9B);
    default:
        return QColor(0xF5, 0xA9, 0x3B);
    }
}

QPixmap colorButton(int colorNumber)
{
    // The colour number is part of the key, so each colour has its own cached button; the lambda
    // captures it by value.
    return cached(QStringLiteral("tackly-color-%1").arg(colorNumber), [=] {
        QPixmap pixmap = blank();
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Ink, 1));
        p.setBrush(swatchColor(colorNumber));
        p.drawEllipse(QRectF(3.5, 3.5, 11, 11));
        return pixmap;
    });
}

QIcon colorSwatch(int colorNumber)
{
    // Its own key prefix keeps this white, opaque 16 px square from meeting the round button of
    // the same colour in the cache.
    return QIcon(cached(QStringLiteral("tackly-swatch-%1").arg(colorNumber), [=] {
        QPixmap pixmap(16, 16);
        pixmap.fill(Qt::white);
        QPainter p(&pixmap);
        p.setPen(QPen(Ink, 1));
        p.setBrush(swatchColor(colorNumber));
        p.drawRect(2, 2, 11, 11);
        return pixmap;
    }));
}

QPixmap topMost(bool onTop)
{
    return cached(onTop ? QStringLiteral("tackly-on-top") : QStringLiteral("tackly-not-on-top"),
                  [=] {
                      QPixmap pixmap = blank();
                      QPainter p(&pixmap);
                      p.setRenderHint(QPainter::Antialiasing);
                      p.setPen(inkPen());
                      // A pin: upright when the note stays on top, lying when it does not.
                      p.translate(9, 9);
                      if (!onTop)
                          p.rotate(45);
                      p.setBrush(onTop ? QColor(0xD0, 0x30, 0x30) : QColor(0xB0, 0xB0, 0xB0));
                      p.drawEllipse(QRectF(-3.5, -7, 7, 7));
                      p.drawLine(QPointF(0, 0), QPointF(0, 7));
                      return pixmap;
                  });
}

QPixmap opens(bool rolledUp)
{
    return cached(rolledUp ? QStringLiteral("tackly-rolled-up") : QStringLiteral("tackly-unrolled"),
                  [=] {
                      QPixmap pixmap = blank();
                      QPainter p(&pixmap);
                      p.setRenderHint(QPainter::Antialiasing);
                      p.setPen(inkPen());
                      // Chevron up to roll up, down to roll down again.
                      if (rolledUp)
                          p.drawPolyline(QPolygonF({{4.5, 7}, {9, 11.5}, {13.5, 7}}));
                      else
                          p.drawPolyline(QPolygonF({{4.5, 11}, {9, 6.5}, {13.5, 11}}));
                      return pixmap;
                  });
}

QPixmap express(bool panelOpen)
{
    return cached(panelOpen ? QStringLiteral("tackly-panel-open")
                            : QStringLiteral("tackly-panel-closed"),
                  [=] {
                      QPixmap pixmap = blank();
                      QPainter p(&pixmap);
                      p.setRenderHint(QPainter::Antialiasing);
                      p.setPen(Qt::NoPen);
                      p.setBrush(Ink);
                      // A triangle pointing to where the panel goes.
                      if (panelOpen)
                          p.drawPolygon(QPolygonF({{11.5, 5}, {11.5, 13}, {6, 9}}));
                      else
                          p.drawPolygon(QPolygonF({{6.5, 5}, {6.5, 13}, {12, 9}}));
                      return pixmap;
                  });
}

QPixmap archive()
{
    return cached(QStringLiteral("tackly-archive"), [] {
        QPixmap pixmap = blank();
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(inkPen(1.3));
        p.setBrush(QColor(0xE8, 0xD8, 0xA8));
        // The box's body is drawn first and the lid strip over its top edge; the short line is its
        // handle slot.
        p.drawRect(QRectF(3.5, 7.5, 11, 7));
        p.drawRect(QRectF(2.5, 4.5, 13, 3));
        p.drawLine(QPointF(7, 10.5), QPointF(11, 10.5));
        return pixmap;
    });
}

QPixmap close()
{
    return cached(QStringLiteral("tackly-close"), [] {
        QPixmap pixmap = blank();
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(inkPen(1.8));
        p.drawLine(QPointF(5, 5), QPointF(13, 13));
        p.drawLine(QPointF(13, 5), QPointF(5, 13));
        return pixmap;
    });
}

QPixmap stripArrow(bool pointsLeft)
{
    return cached(pointsLeft ? QStringLiteral("tackly-arrow-left")
                             : QStringLiteral("tackly-arrow-right"),
                  [=] {
                      // A 16 px orange disc with a white triangle: pointing left it has its tip at
                      // x = 5, pointing right at x = 11.
                      QPixmap picture = blank(16, 16);
                      QPainter p(&picture);
                      p.setRenderHint(QPainter::Antialiasing);
                      p.setPen(QColor(0xC0, 0x60, 0x00));
                      p.setBrush(QColor(0xFF, 0x8C, 0x00));
                      p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
                      p.setPen(Qt::NoPen);
                      p.setBrush(Qt::white);
                      const QPolygonF triangle =
                          pointsLeft ? QPolygonF({QPointF(10, 4), QPointF(10, 12), QPointF(5, 8)})
                                     : QPolygonF({QPointF(6, 4), QPointF(6, 12), QPointF(11, 8)});
                      p.drawPolygon(triangle);
                      return picture;
                  });
}

QPixmap splitter()
{
    return cached(QStringLiteral("tackly-splitter"), [] {
        // Seven dots 6 px apart from x = 66 reach x = 102, so their middle (84) sits at the centre
        // of the 169 px width, and y = 13 is half of 26.
        QPixmap pixmap = blank(169, 26);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 0, 0, 90));
        for (int i = 0; i < 7; ++i)
            p.drawEllipse(QPointF(66 + i * 6, 13), 1.6, 1.6);
        return pixmap;
    });
}

QIcon appIcon()
{
    // Not cached: each call paints a new 64 px pixmap.
    QPixmap pixmap = blank(64, 64);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath note;
    note.moveTo(8, 8);
    note.lineTo(56, 8);
    note.lineTo(56, 42);
    note.lineTo(42, 56);
    note.lineTo(8, 56);
    note.closeSubpath();
    p.setPen(QPen(QColor(0x90, 0x70, 0x10), 2));
    p.setBrush(QColor(0xFF, 0xE0, 0x60));
    p.drawPath(note);
    p.setBrush(QColor(0xE0, 0xB8, 0x30));
    // A darker triangle over the cut corner of the outline draws the folded-back corner.
    p.drawPolygon(QPolygonF({{56, 42}, {42, 42}, {42, 56}}));
    p.setPen(QPen(QColor(0x90, 0x70, 0x10), 3, Qt::SolidLine, Qt::RoundCap));
    for (int y : {20, 30, 40})
        p.drawLine(16, y, y == 40 ? 34 : 48, y);
    return QIcon(pixmap);
}

} // namespace Glyphs
