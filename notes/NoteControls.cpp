// The note's controls: the caption bar's button panel and its folding, roll-up, on top, the
// colour (the window painted in it), the transparency slider, the buttons' hints. Moving and
// resizing with the mouse are window events (NoteEvents.cpp).

#include "TfSObject.h"

#include "Glyphs.h"
#include "Lang.h"
#include "NoteWindowHelpers.h"
#include "Palette.h"
#include "Settings.h"
#include "TFunctional.h"
#include "TRichEdit.h"
#include "TfFunctional.h"

#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>
#include <QToolButton>

using NoteWindow::setGlyph;

void TfSObject::setCapts()
{
    if (!bClose || !Panel1)
        return;
    // The buttons show pictures only: their hints also name them for assistive technology.
    const std::pair<QToolButton *, const char *> hints[] = {
        {bClose, "13002"},   {bOpens, "13003"},   {bColor, "13004"},
        {bExpress, "13005"}, {bTopMost, "13006"}, {bArchive, "13008"}};
    for (const auto &[button, key] : hints) {
        const QString hint = langText(QLatin1String(key));
        button->setToolTip(hint);
        button->setAccessibleName(hint);
    }
    Panel5->setToolTip(langText(QStringLiteral("13007")));
    if (m_sObject)
        m_sObject->form->setCapts();
}

void TfSObject::buttonsVisible()
{
    setGlyph(bExpress, Glyphs::express(true));
    for (QToolButton *b : {bColor, bTopMost, bOpens, bArchive, bClose})
        b->show();
}

void TfSObject::buttonsUnVisible()
{
    setGlyph(bExpress, Glyphs::express(false));
    for (QToolButton *b : {bColor, bTopMost, bOpens, bArchive, bClose})
        b->hide();
    m_openedAt = QRect();
}

bool TfSObject::pressCounts(QObject *button, QEvent *event)
{
    if ((button != bClose && button != bArchive) || m_openedAt.isNull())
        return true;
    const auto *mouse = static_cast<QMouseEvent *>(event);
    return !m_openedAt.contains(mouse->globalPosition().toPoint());
}

void TfSObject::bExpressClick()
{
    if (m_menu_showed) {
        m_menu_showed = false;
        buttonsUnVisible();
        followFoldSetting();
        activateNote();
        return;
    }
    // Opening puts bClose where bExpress stands: a second click there, however soon, is no
    // delete.
    m_openedAt = QRect(bExpress->mapToGlobal(QPoint(0, 0)), bExpress->size());
    m_menu_showed = true;
    buttonsVisible();
    followFoldSetting();
    activateNote();
}

void TfSObject::Timer1Timer()
{
    if (thisMouse || m_settings.choice(SettingKey::rgAutoClose) != 0 || !m_menu_showed) {
        followFoldSetting();
        return;
    }
    m_menu_showed = false;
    buttonsUnVisible();
    Timer1->stop();
}

void TfSObject::followFoldSetting()
{
    // The timer runs only while there is a panel to fold: hundreds of notes at rest would
    // otherwise wake the program many times a second for nothing. A running timer keeps its
    // interval, so an open panel folds at its next tick.
    const bool mayFold =
        m_menu_showed && !m_simpleMode && m_settings.choice(SettingKey::rgAutoClose) == 0;
    if (!mayFold)
        Timer1->stop();
    else if (!Timer1->isActive())
        Timer1->start();
}

void TfSObject::setButtonPanel(bool shown, bool open)
{
    m_menu_showed = open;
    if (shown)
        buttonsVisible();
    else
        buttonsUnVisible();
    followFoldSetting();
}

void TfSObject::setUnrolledSize(QSize size)
{
    m_h = size.height();
    resize(size);
}

void TfSObject::setColor(int colour)
{
    m_lbTag = colour;
    setPnlColors(this);
}

void TfSObject::setTopMost(bool onTop)
{
    m_topmost = onTop ? -1 : 0;
    applyTopMost();
}

void TfSObject::setRollState(int st)
{
    m_state = st == -1 ? -1 : 0;
    const bool unrolled = m_state == -1;
    setGlyph(bOpens, Glyphs::opens(!unrolled));
    // While rolled up only the caption bar shows.
    sBevel1->setVisible(unrolled);
    sPanel3->setVisible(unrolled);
    resize(width(), unrolled ? m_h : captionHeight());
}

void TfSObject::bOpensClick()
{
    const int rolled = ~m_state;
    if (rolled == 0) {
        m_h = height();
        m_head = m_sObject ? m_sObject->getFirstLine() : QString();
        lbCaption->setText(m_head);
    } else {
        lbCaption->clear();
    }
    setRollState(rolled);
    saveAttributes();
    activateNote();
}

void TfSObject::applyTopMost()
{
    const bool onTop = m_topmost == -1;
    setGlyph(bTopMost, Glyphs::topMost(onTop));
    if (testAttribute(Qt::WA_WState_Created) &&
        bool(windowFlags() & Qt::WindowStaysOnTopHint) == onTop)
        return;
    const bool wasVisible = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, onTop);
    if (wasVisible)
        show();
}

void TfSObject::bTopMostClick()
{
    // Any stored non-zero value stands for on top; in memory the note keeps -1 or 0.
    m_topmost = m_topmost != 0 ? 0 : -1;
    applyTopMost();
    saveAttributes();
    // The window made anew for the style is no longer the active one.
    activateNote();
}

void TfSObject::bColorClick()
{
    int colour = m_lbTag + 1;
    if (colour > 4)
        colour = 1;
    setGlyph(bColor, Glyphs::colorButton(colour % 4 + 1));
    m_lbTag = colour;
    setPnlColors(this);
    if (m_sObject)
        m_sObject->setColor(Panel2->palette().color(QPalette::Window));
    buttonsUnVisible();
    bExpress->hide();
    bExpress->show();
    buttonsVisible();
    saveAttributes();
    setColorMenu(m_Tag);
    activateNote();
}

void TfSObject::setPnlColors(TfSObject *fsObject)
{
    const int index = fsObject->m_lbTag >= 1 && fsObject->m_lbTag <= 4 ? fsObject->m_lbTag : 1;
    const QColor colour = toQColor(colors[index]);
    auto paint = [&](QWidget *w) {
        if (!w)
            return;
        QPalette p = w->palette();
        p.setColor(QPalette::Window, colour);
        p.setColor(QPalette::Base, colour);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    };
    // The window's panels take the colour from the window itself; what keeps a palette of its
    // own (the editor, the strip while it still sits on its holder form) is painted directly.
    if (fsObject->m_sObject) {
        TfFunctional *form = fsObject->m_sObject->form;
        for (QWidget *w : {form->pnScroller, form->scroller, form->pnImgLeft, form->pnImgRight})
            paint(w);
        for (QWidget *picture : form->picturePanelWidgets())
            paint(picture);
        paint(fsObject->m_sObject->funcobj);
    }
    paint(fsObject);
}

void TfSObject::sTrackBar1Change()
{
    const int position = smTrackBar->value();
    if (position < 50) {
        smTrackBar->setValue(50);
        return;
    }
    m_alphaBlendValue = position;
    setWindowOpacity(position / 255.0);
}
