#include "TRichEdit.h"

#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QUrl>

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

void TRichEdit::mousePressEvent(QMouseEvent *event)
{
    // The text cannot change while a mouse button is held over it.
    setReadOnly(true);
    QTextEdit::mousePressEvent(event);
}

void TRichEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    setReadOnly(false);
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
