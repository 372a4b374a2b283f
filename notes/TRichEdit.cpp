#include "TRichEdit.h"

#include "Lang.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QtMath>

namespace {

// The character formats a note can store; everything else of pasted content is dropped.
QTextCharFormat storableFormat(const QTextCharFormat &from)
{
    QTextCharFormat format;
    const QStringList families = from.fontFamilies().toStringList();
    if (!families.isEmpty())
        format.setFontFamilies(families);
    if (from.hasProperty(QTextFormat::FontPointSize))
        format.setFontPointSize(from.fontPointSize());
    if (from.hasProperty(QTextFormat::FontWeight))
        format.setFontWeight(from.fontWeight());
    if (from.hasProperty(QTextFormat::FontItalic))
        format.setFontItalic(from.fontItalic());
    if (from.hasProperty(QTextFormat::FontUnderline) ||
        from.hasProperty(QTextFormat::TextUnderlineStyle))
        format.setFontUnderline(from.fontUnderline());
    if (from.hasProperty(QTextFormat::FontStrikeOut))
        format.setFontStrikeOut(from.fontStrikeOut());
    if (from.hasProperty(QTextFormat::ForegroundBrush))
        format.setForeground(from.foreground());
    return format;
}

} // namespace

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("funcobj"));
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(true);
    setMinimumSize(0, 0);
}

int TRichEdit::oneLineHeight() const
{
    const QFontMetrics metrics(document()->defaultFont());
    return metrics.lineSpacing() + 2 * qCeil(document()->documentMargin()) + 2 * frameWidth();
}

QSize TRichEdit::minimumSizeHint() const
{
    return QSize(QTextEdit::minimumSizeHint().width(), oneLineHeight());
}

void TRichEdit::mousePressEvent(QMouseEvent *event)
{
    // While the left button is held for selecting, a drag can neither move nor change the text.
    // The other buttons keep their usual meaning: the context menu, pasting the selection.
    if (event->button() == Qt::LeftButton) {
        m_selecting = true;
        setReadOnly(true);
    }
    QTextEdit::mousePressEvent(event);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        endSelecting();
}

void TRichEdit::mouseMoveEvent(QMouseEvent *event)
{
    QTextEdit::mouseMoveEvent(event);
    // Dragging the selection away takes the button's release: editing comes back once the drag
    // is over.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton))
        endSelecting();
}

void TRichEdit::endSelecting()
{
    if (!m_selecting)
        return;
    m_selecting = false;
    setReadOnly(false);
}

void TRichEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // A menu opened while the left button is held takes its release: editing comes back now.
    endSelecting();
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The language file names the copy item; the other items keep the toolkit's own texts.
    const QString copy = langText(QStringLiteral("13009"));
    if (QAction *item = menu->findChild<QAction *>(QStringLiteral("edit-copy"));
        item && !copy.startsWith(QLatin1Char('#'))) {
        item->setText(copy + QLatin1Char('\t') +
                      QKeySequence(QKeySequence::Copy).toString(QKeySequence::NativeText));
    }
    menu->popup(event->globalPos());
}

void TRichEdit::wheelEvent(QWheelEvent *event)
{
    // One line more per wheel step than the editor scrolls by itself.
    verticalScrollBar()->triggerAction(event->angleDelta().y() < 0
                                           ? QAbstractSlider::SliderSingleStepAdd
                                           : QAbstractSlider::SliderSingleStepSub);
    QTextEdit::wheelEvent(event);
}

bool TRichEdit::canInsertFromMimeData(const QMimeData *source) const
{
    // Dropped files belong to the note window, never to the text.
    const QList<QUrl> urls = source->urls();
    for (const QUrl &url : urls) {
        if (url.isLocalFile())
            return false;
    }
    return source->hasText() || source->hasHtml();
}

void TRichEdit::insertFromMimeData(const QMimeData *source)
{
    if (!canInsertFromMimeData(source))
        return;
    if (!source->hasHtml()) {
        textCursor().insertText(source->text());
        return;
    }
    QTextDocument pasted;
    pasted.setHtml(source->html());
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    bool firstBlock = true;
    for (QTextBlock block = pasted.begin(); block.isValid(); block = block.next()) {
        if (!firstBlock)
            cursor.insertBlock();
        firstBlock = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QString text = fragment.text();
            text.remove(QChar::ObjectReplacementCharacter);
            if (!text.isEmpty())
                cursor.insertText(text, storableFormat(fragment.charFormat()));
        }
    }
    cursor.endEditBlock();
    setTextCursor(cursor);
}
