#include "TRichEdit.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>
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

// The editor's scroll bar: it always keeps its band beside the text, and is drawn only while there
// is something to scroll. The text thus has one width whether the bar is needed or not: a bar
// that came and went as the text grew or shrank would change that width, and the text would be
// laid out again each time (for a paragraph of megabytes, seconds at every edit).
class ScrollBand : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (minimum() < maximum())
            QScrollBar::paintEvent(event);
    }
};

// Marks a paragraph that holds a word longer than TRichEdit::LongWord.
constexpr int LongWordState = 1;

bool hasLongWord(const QString &text)
{
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() ? 0 : run + 1;
        if (run > TRichEdit::LongWord)
            return true;
    }
    return false;
}

// Whether a key replaces or removes the selection when the editor handles it.
bool editsSelection(const QKeyEvent *event)
{
    static const QKeySequence::StandardKey edits[] = {QKeySequence::Cut,
                                                      QKeySequence::Paste,
                                                      QKeySequence::Delete,
                                                      QKeySequence::Backspace,
                                                      QKeySequence::DeleteEndOfWord,
                                                      QKeySequence::DeleteStartOfWord,
                                                      QKeySequence::DeleteEndOfLine,
                                                      QKeySequence::DeleteCompleteLine,
                                                      QKeySequence::InsertParagraphSeparator,
                                                      QKeySequence::InsertLineSeparator};
    for (const QKeySequence::StandardKey key : edits) {
        if (event->matches(key))
            return true;
    }
    if (event->key() == Qt::Key_Backspace)
        return true;
    // Text typed with Ctrl held is a shortcut, not text.
    const QString text = event->text();
    return !text.isEmpty() && (text.at(0).isPrint() || text.at(0) == QLatin1Char('\t')) &&
           !(event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier));
}

} // namespace

TRichEdit::TRichEdit(QWidget *parent)
    : QTextEdit(parent)
{
    setObjectName(QStringLiteral("funcobj"));
    setFrameShape(QFrame::NoFrame);
    setAcceptRichText(true);
    setMinimumSize(0, 0);
    setVerticalScrollBar(new ScrollBand(Qt::Vertical, this));
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(document(), &QTextDocument::contentsChange, this, &TRichEdit::followLongParagraphs);
    m_cursorRest = new QTimer(this);
    m_cursorRest->setObjectName(QStringLiteral("cursorRest"));
    m_cursorRest->setSingleShot(true);
    connect(m_cursorRest, &QTimer::timeout, this, &TRichEdit::restCursor);
}

TRichEdit::~TRichEdit()
{
    if (m_restingFlashTime > 0)
        QGuiApplication::styleHints()->setCursorFlashTime(m_restingFlashTime);
}

int TRichEdit::cursorRestMs = 10000;

bool TRichEdit::cursorBlinks() const
{
    return hasFocus() && m_restingFlashTime == 0 &&
           QGuiApplication::styleHints()->cursorFlashTime() > 0;
}

void TRichEdit::wakeCursor()
{
    if (m_restingFlashTime > 0)
        QGuiApplication::styleHints()->setCursorFlashTime(std::exchange(m_restingFlashTime, 0));
    if (hasFocus())
        m_cursorRest->start(cursorRestMs);
}

void TRichEdit::restCursor()
{
    QStyleHints *hints = QGuiApplication::styleHints();
    if (!hasFocus() || m_restingFlashTime > 0 || hints->cursorFlashTime() <= 0)
        return;
    // The text that has the keyboard is the only one that blinks: the program's flash time is
    // taken back the moment it loses the keyboard or gets input.
    m_restingFlashTime = hints->cursorFlashTime();
    hints->setCursorFlashTime(0);
}

void TRichEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    wakeCursor();
}

void TRichEdit::focusOutEvent(QFocusEvent *event)
{
    m_cursorRest->stop();
    wakeCursor();
    QTextEdit::focusOutEvent(event);
}

void TRichEdit::followLongParagraphs(int position, int /*removed*/, int added)
{
    // A paragraph's layout is normally thrown away once it is laid out and built again for every
    // paint of the cursor: for a paragraph of megabytes that is more work than a blink of the
    // cursor leaves time for, and the note would never rest. Long paragraphs keep theirs.
    QTextDocument *doc = document();
    const QTextBlock last = doc->findBlock(position + added);
    for (QTextBlock block = doc->findBlock(position); block.isValid(); block = block.next()) {
        const bool isLong = block.length() > LongParagraph;
        block.layout()->setCacheEnabled(isLong);
        block.setUserState(isLong && hasLongWord(block.text()) ? LongWordState : -1);
        if (block == last)
            break;
    }
    // Wrapping at word boundaries looks for the end of a word before it breaks one that does not
    // fit, on every line again: a word of megabytes would take minutes to lay out. While the text
    // holds such a word, lines break anywhere.
    bool longWord = false;
    bool longParagraph = false;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        longWord = longWord || block.userState() == LongWordState;
        longParagraph = longParagraph || block.length() > LongParagraph;
    }
    const QTextOption::WrapMode mode =
        longWord ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
    if (wordWrapMode() != mode)
        setWordWrapMode(mode);
    // Qt lays a changed paragraph out whole, and shaping its text by the font's rules (ligatures,
    // marks placed on letters) takes most of that time: with many format runs in a paragraph of
    // megabytes, a typed letter took over a second. Once the text holds so long a paragraph, only
    // scripts that need shaping (Arabic, Indic and the like) are shaped, for as long as the note
    // is open: going back and forth would lay the whole text out twice at an undo.
    QFont font = doc->defaultFont();
    if (longParagraph && !(font.styleStrategy() & QFont::PreferNoShaping)) {
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
        doc->setDefaultFont(font);
    }
}

void TRichEdit::withoutLines(const QList<QTextBlock> &blocks, const std::function<void()> &edit)
{
    // Qt invalidates a paragraph's layout once for every run of characters it removes from it,
    // at a cost that grows with the paragraph's lines: the selection of a note of 800,000 runs in
    // one paragraph took a minute to remove, and as long to redo. Without lines that costs next
    // to nothing, and the changed paragraphs are laid out again anyway.
    QList<std::pair<int, int>> cleared; // start and end of each paragraph
    for (const QTextBlock &block : blocks) {
        block.layout()->clearLayout();
        cleared.append({block.position(), block.position() + block.length()});
    }
    QTextDocument *doc = document();
    int changes = 0;
    int changedAt = 0;
    int removed = 0;
    int added = 0;
    const QMetaObject::Connection watch =
        connect(doc, &QTextDocument::contentsChange, this, [&](int position, int out, int in) {
            ++changes;
            changedAt = position;
            removed = out;
            added = in;
        });
    edit();
    disconnect(watch);
    if (cleared.isEmpty())
        return;
    if (changes > 1) {
        doc->markContentsDirty(0, doc->characterCount());
        return;
    }
    // The document lays out again the paragraphs it changed; the others that lost their lines
    // are laid out here.
    const int changedFrom = changes == 0 ? 0 : doc->findBlock(changedAt).position();
    const QTextBlock changedLast = doc->findBlock(changedAt + added);
    const int changedTo = changes == 0 ? 0 : changedLast.position() + changedLast.length();
    for (const auto &[start, end] : std::as_const(cleared)) {
        if (changes == 0 || end <= changedFrom)
            doc->markContentsDirty(start, end - start);
        else if (start >= changedAt + removed && start + added - removed >= changedTo)
            doc->markContentsDirty(start + added - removed, end - start);
    }
}

void TRichEdit::replacingSelection(const std::function<void()> &edit)
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection() || isReadOnly()) {
        edit();
        return;
    }
    QList<QTextBlock> blocks;
    const QTextBlock last = document()->findBlock(cursor.selectionEnd());
    for (QTextBlock block = document()->findBlock(cursor.selectionStart()); block.isValid();
         block = block.next()) {
        blocks.append(block);
        if (block == last)
            break;
    }
    withoutLines(blocks, edit);
}

void TRichEdit::undoingOrRedoing(const std::function<void()> &step)
{
    // What an undo or a redo changes is not known before: every long paragraph loses its lines.
    QList<QTextBlock> blocks;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        if (block.length() > LongParagraph)
            blocks.append(block);
    }
    withoutLines(blocks, step);
}

void TRichEdit::keyPressEvent(QKeyEvent *event)
{
    wakeCursor();
    const bool undoes = event->matches(QKeySequence::Undo) && document()->isUndoAvailable();
    const bool redoes = event->matches(QKeySequence::Redo) && document()->isRedoAvailable();
    if (editsSelection(event))
        replacingSelection([&] { QTextEdit::keyPressEvent(event); });
    else if ((undoes || redoes) && !isReadOnly())
        undoingOrRedoing([&] { QTextEdit::keyPressEvent(event); });
    else
        QTextEdit::keyPressEvent(event);
}

void TRichEdit::inputMethodEvent(QInputMethodEvent *event)
{
    wakeCursor();
    if (event->commitString().isEmpty() && event->preeditString().isEmpty())
        QTextEdit::inputMethodEvent(event);
    else
        replacingSelection([&] { QTextEdit::inputMethodEvent(event); });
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
    // A text that is read-only anyway (the archive's preview) stays so after the release.
    wakeCursor();
    if (event->button() == Qt::LeftButton && !isReadOnly()) {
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
    // Every item is Qt's own, in the interface language through Qt's translations.
    QMenu *menu = createStandardContextMenu(event->pos());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Cutting, deleting, undoing and redoing from the menu go the way the keys go.
    const auto rewire = [menu](const char *name, const std::function<void()> &action) {
        if (QAction *item = menu->findChild<QAction *>(QLatin1String(name))) {
            disconnect(item, &QAction::triggered, nullptr, nullptr);
            connect(item, &QAction::triggered, item, action);
        }
    };
    rewire("edit-cut", [this] { replacingSelection([this] { cut(); }); });
    rewire("edit-delete",
           [this] { replacingSelection([this] { textCursor().removeSelectedText(); }); });
    rewire("edit-undo", [this] { undoingOrRedoing([this] { undo(); }); });
    rewire("edit-redo", [this] { undoingOrRedoing([this] { redo(); }); });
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
    replacingSelection([&] { insertStorable(source); });
}

void TRichEdit::insertStorable(const QMimeData *source)
{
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
