#include "TFunctional.h"

#include "Colors.h"
#include "NoteRows.h"
#include "NotesLog.h"
#include "PictureCodec.h"
#include "ProgramState.h"
#include "Rtf.h"
#include "Settings.h"
#include "TDataSet.h"
#include "TRichEdit.h"
#include "TfFunctional.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

constexpr QChar LineSeparator(0x2028); // a line break inside a paragraph

// The lines of a document: paragraphs, split again at line breaks inside them. A final empty
// line after the last paragraph break is not a line of its own.
QStringList documentLines(const QTextDocument &doc)
{
    QStringList lines;
    if (doc.isEmpty())
        return lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        lines.append(block.text().split(LineSeparator));
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// The first non-empty line of a paragraph, at most limit characters of it, read piece by piece so
// that a paragraph of megabytes is not copied for it.
QString firstLineOf(const QTextBlock &block, qsizetype limit)
{
    QTextCursor cursor(block);
    const int end = block.position() + block.length() - 1;
    QString line;
    while (cursor.position() < end) {
        const int from = cursor.position();
        cursor.setPosition(int(qMin<qsizetype>(end, from + limit)), QTextCursor::KeepAnchor);
        const QString piece = cursor.selectedText();
        cursor.clearSelection();
        for (const QChar c : piece) {
            if (c == LineSeparator) {
                if (!line.isEmpty())
                    return line;
                continue;
            }
            line += c;
            if (line.size() == limit)
                return line.back().isHighSurrogate() ? line.chopped(1) : line;
        }
    }
    return line;
}

} // namespace

QTextCharFormat newNoteFormat(const Settings &settings)
{
    QTextCharFormat format;
    format.setFontFamilies({settings.fontName()});
    if (settings.fontSize() > 0)
        format.setFontPointSize(settings.fontSize());
    format.setForeground(toQColor(settings.fontColor()));
    format.setFontWeight(settings.fontBold() == -1 ? QFont::Bold : QFont::Normal);
    format.setFontItalic(settings.fontItalic() == -1);
    format.setFontUnderline(settings.fontUnder() == -1);
    format.setFontStrikeOut(settings.fontStrike() == -1);
    return format;
}

TFunctional::TFunctional(int ptypeObject, const Settings &settings, QObject *parent)
    : QObject(parent)
    , typeObject(ptypeObject)
    , m_noteFormat(newNoteFormat(settings))
{
    form = new TfFunctional(settings);
    funcobj = new TRichEdit;
    QFont font(settings.fontName());
    if (settings.fontSize() > 0)
        font.setPointSize(settings.fontSize());
    funcobj->document()->setDefaultFont(font);
    keepNoteFormat();
    connect(funcobj->document(), &QTextDocument::contentsChanged, this,
            &TFunctional::keepNoteFormat);
}

void TFunctional::keepNoteFormat()
{
    // The one empty paragraph left carries the format, so that a click into it, which forgets
    // the editor's current format, forgets nothing.
    QTextDocument *doc = funcobj->document();
    if (!doc->isEmpty() || doc->begin().charFormat() == m_noteFormat)
        return;
    QTextCursor cursor(doc);
    if (doc->isUndoAvailable()) {
        // Undoing what emptied the text undoes this too.
        cursor.joinPreviousEditBlock();
        cursor.setBlockCharFormat(m_noteFormat);
        cursor.endEditBlock();
    } else {
        // A new note, or one loaded empty: nothing to undo here, and nothing changed.
        doc->setUndoRedoEnabled(false);
        cursor.setBlockCharFormat(m_noteFormat);
        doc->setUndoRedoEnabled(true);
        doc->setModified(false);
    }
    funcobj->setCurrentCharFormat(m_noteFormat);
}

TFunctional::~TFunctional()
{
    // The editor and a lent strip belong to the note window by now; the holder goes here.
    if (funcobj && !funcobj->parent())
        delete funcobj;
    delete form;
}

void TFunctional::readData()
{
    const QByteArray data = noteText(idObj);
    const bool whole = !data.isEmpty() && Rtf::read(data, funcobj->document(), m_noteFormat);
    // Formatted text that is missing or damaged gives way to the plain text stored beside it,
    // which nothing writes over unless the person changes the note.
    const QString plain = whole ? QString() : notePlainText(idObj);
    if (!plain.isEmpty()) {
        qCWarning(lcNotes, "note %d: its formatted text %s; its plain text is shown", idObj,
                  data.isEmpty() ? "is missing" : "cannot be read whole");
        showPlainText(plain);
    }
    // The note opens at its start, and what is typed there takes the format found there.
    funcobj->moveCursor(QTextCursor::Start);
    funcobj->verticalScrollBar()->setValue(0);
    keepNoteFormat();
    // The text as stored counts as unchanged.
    funcobj->document()->setModified(false);
    form->readPictures(funcobj);
}

void TFunctional::showPlainText(const QString &text)
{
    QTextDocument *doc = funcobj->document();
    const bool undoRedo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    doc->clear();
    // The stored plain text ends every line with CRLF, the last one too.
    Rtf::readPlainText(text.endsWith(CRLF) ? text.chopped(CRLF.size()) : text, doc, m_noteFormat);
    doc->setUndoRedoEnabled(undoRedo);
}

void TFunctional::saveData()
{
    // Text and plain text go in one update; a note whose row is gone is not written again.
    storeText(idObj, Rtf::write(*funcobj->document()), plainText());
}

void TFunctional::addPicture(const QByteArray &fileBytes, const QImage &image,
                             const QString &pictureType, const QString &fileName)
{
    const QByteArray stored = Pictures::encodeForStorage(fileBytes, image, pictureType);
    nid_picture = addPictureRow(idObj, pictureType, fileName, stored);
}

QString TFunctional::plainText() const
{
    QString text;
    for (const QString &line : documentLines(*funcobj->document()))
        text += line + CRLF;
    return text;
}

QString TFunctional::getFirstLine() const
{
    if (funcobj) {
        const QTextDocument &doc = *funcobj->document();
        for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
            const QString line = firstLineOf(block, FirstLineLimit);
            if (!line.isEmpty())
                return line;
        }
    }
    if (form && form->pnScroller && !form->pnScroller->isHidden())
        return form->firstPictureName();
    return QString();
}

void TFunctional::setColor(const QColor &cl)
{
    for (QWidget *w : {static_cast<QWidget *>(funcobj), form->pnImgLeft, form->pnImgRight}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Base, cl);
        p.setColor(QPalette::Window, cl);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

void TFunctional::insertText(const QString &s)
{
    if (typeObject == 1)
        funcobj->setPlainText(s);
}
