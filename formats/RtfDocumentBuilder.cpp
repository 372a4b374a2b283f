#include "RtfDocumentBuilder.h"

#include <QTextBlock>
#include <QTextDocument>

namespace {

// Replaces halves of surrogate pairs that lack their other half, which a broken \uN sequence
// can leave behind.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

} // namespace

RtfFormatTables::RtfFormatTables(const QTextCharFormat &defaultFormat)
    : m_defaultFormat(defaultFormat)
{
}

QTextCharFormat RtfFormatTables::format(const RtfCharProps &props) const
{
    QTextCharFormat f = m_defaultFormat;
    const auto font = fonts.constFind(props.font);
    if (font != fonts.constEnd() && !font->name.isEmpty())
        f.setFontFamilies(QStringList{font->name});
    if (props.halfPoints > 0)
        f.setFontPointSize(props.halfPoints / 2.0);
    if (props.color > 0 && props.color < colors.size() && colors.at(props.color).isValid())
        f.setForeground(colors.at(props.color));
    f.setFontWeight(props.bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(props.italic);
    f.setFontUnderline(props.underline);
    f.setFontStrikeOut(props.strike);
    return f;
}

RtfDocumentBuilder::RtfDocumentBuilder(QTextDocument *doc, const RtfFormatTables &tables)
    : m_cursor(doc)
    , m_tables(tables)
{
}

void RtfDocumentBuilder::appendChar(char16_t ch, const RtfCharProps &props)
{
    // Other control characters have no place in a note; the document would even read some of
    // them as paragraph breaks.
    if (ch < 0x20 && ch != u'\t')
        return;
    openParagraph();
    if (props != m_pendingProps) {
        flush();
        m_pendingProps = props;
    }
    m_pending.append(QChar(ch));
}

void RtfDocumentBuilder::endParagraph(const RtfCharProps &props, Qt::Alignment alignment)
{
    openParagraph();
    flush();
    closeBlock(props, alignment);
    m_paragraphPending = true;
    m_pendingParagraphProps = props;
}

void RtfDocumentBuilder::finish(const RtfCharProps &props, Qt::Alignment alignment)
{
    flush();
    if (!m_paragraphPending)
        closeBlock(props, alignment);
}

void RtfDocumentBuilder::openParagraph()
{
    if (!m_paragraphPending)
        return;
    m_cursor.insertBlock(QTextBlockFormat(), m_tables.format(m_pendingParagraphProps));
    m_paragraphPending = false;
}

void RtfDocumentBuilder::flush()
{
    if (m_pending.isEmpty())
        return;
    m_cursor.insertText(withoutLoneSurrogates(m_pending), m_tables.format(m_pendingProps));
    m_pending.resize(0);
}

// Paragraph properties in force at the end of a paragraph are the paragraph's. An empty paragraph
// keeps the character format, so that an empty line keeps its height.
void RtfDocumentBuilder::closeBlock(const RtfCharProps &props, Qt::Alignment alignment)
{
    if (alignment != Qt::AlignLeft) {
        QTextBlockFormat format;
        format.setAlignment(alignment);
        m_cursor.mergeBlockFormat(format);
    }
    if (m_cursor.block().length() == 1)
        m_cursor.setBlockCharFormat(m_tables.format(props));
}
