// The note's entry in the tray menu: its caption (the first line, cut to fit), its colour
// swatch, its removal.

#include "TfSObject.h"

#include "Glyphs.h"
#include "Lang.h"
#include "NoteHost.h"
#include "TFunctional.h"
#include "TfFunctional.h"
#include "TrayCaption.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>

namespace {

constexpr int MenuCaptionWidth = 120;

} // namespace

QAction *TfSObject::menuItem(int tag) const
{
    return m_host ? m_host->menuItem(tag) : nullptr;
}

void TfSObject::attachToTrayEntry(int tag)
{
    m_Tag = tag;
    setCaptMenu(tag);
}

void TfSObject::setCaptMenu(int tag)
{
    QAction *item = menuItem(tag);
    if (!item)
        return;
    const QString line = m_sObject ? m_sObject->getFirstLine() : QString();
    const auto *menu = qobject_cast<QMenu *>(item->associatedObjects().value(0));
    const QFontMetrics metrics(menu ? menu->font() : font());
    bool cut = false;
    QString caption = TrayCaption::fit(
        line, MenuCaptionWidth,
        [&metrics](QStringView text) { return metrics.horizontalAdvance(text.toString()); }, &cut);
    if (cut)
        item->setToolTip(plainHint(line));
    if (caption.isEmpty())
        caption = QStringLiteral("Tackly - ") + langTexts.value(3005);
    // An ampersand is shown as itself, not taken for a shortcut mark.
    item->setText(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
}

void TfSObject::setColorMenu(int tag)
{
    QAction *item = menuItem(tag);
    if (item && m_lbTag >= 1 && m_lbTag <= 4)
        item->setIcon(Glyphs::colorSwatch(m_lbTag));
}

void TfSObject::delFromMenu(int tag)
{
    // A deleted action leaves every menu that shows it.
    delete menuItem(tag);
}
