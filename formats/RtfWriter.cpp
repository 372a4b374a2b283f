/*
 * Turns a QTextDocument into RTF. Writer walks the blocks and their fragments into m_body,
 * collecting the font and colour tables as it goes. Only afterwards does it build the header from
 * those tables and put it in front, because the tables are complete only once the body is written.
 * RtfOutput records whether the last thing written was a control word, so literal text gets a
 * delimiting space only when one is needed. Character properties are computed once per format
 * index, and each run writes only what changed since the previous run.
 */
#include "RtfWriter.h"

#include "Cp1251.h"
#include "RtfCharProps.h"

#include <QHash>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <charconv>
#include <string_view>

namespace {

// Upper bound for \fs. A 2000-point font (4000 half-points) is written as \fs3276.
constexpr int MaxHalfPoints = 3276;

// RTF bytes as they are written: control words, escaped text and the space that must follow a
// control word when literal text comes next.
class RtfOutput
{
public:
    // Whatever raw writes is taken to end any pending control word by itself, as the ? ; } and
    // line ends passed here do.
    void raw(std::string_view s)
    {
        m_bytes.append(s.data(), qsizetype(s.size()));
        m_needsDelimiter = false;
    }

    void word(std::string_view name)
    {
        m_bytes += '\\';
        m_bytes.append(name.data(), qsizetype(name.size()));
        m_needsDelimiter = true;
    }

    // word("fs", 24) writes \fs24. The number follows the letters directly, and the delimiter
    // stays pending.
    void word(std::string_view name, int param)
    {
        word(name);
        number(param);
    }

    void text(QStringView text)
    {
        for (QChar qc : text) {
            const char16_t c = qc.unicode();
            // These three are RTF syntax, so each is written behind a backslash, as in \{. A
            // control symbol needs no delimiting space.
            if (c == u'\\' || c == u'{' || c == u'}') {
                m_bytes += '\\';
                m_bytes += char(c);
                m_needsDelimiter = false;
            } else if (c == u'\t') {
                word("tab");
            } else if (c == u'\u2028') {
                word("line");
            } else if (c < 0x20) {
                // Other control characters below space are dropped.
                continue; // control characters carry nothing in a note
            } else if (c < 0x80) {
                literal(char(c));
            } else if (const int byte = Cp1251::encodeChar(c); byte >= 0) {
                hexByte(byte);
            } else {
                // Each half of a surrogate pair gets its own escape, as RTF counts UTF-16 units.
                word("u", int(int16_t(c)));
                raw("?");
            }
        }
    }

    QByteArray &bytes() { return m_bytes; }

private:
    void literal(char c)
    {
        // A space is inserted only when a control word came last, so "\b bold" keeps its space and
        // escapes stay compact.
        if (m_needsDelimiter) {
            m_bytes += ' ';
            m_needsDelimiter = false;
        }
        m_bytes += c;
    }

    void hexByte(int byte)
    {
        static const char digits[] = "0123456789abcdef";
        // The byte is split into two nibbles, so 0xC0 gives \'c0.
        const char escape[] = {'\\', '\'', digits[byte >> 4], digits[byte & 0xF]};
        m_bytes.append(escape, 4);
        m_needsDelimiter = false;
    }

    void number(int value)
    {
        char buffer[16];
        // Any int, sign included, fits in 16 characters.
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        m_bytes.append(buffer, result.ptr - buffer);
    }

    QByteArray m_bytes;
    bool m_needsDelimiter = false;
};

// Writes each run with its effective format, so a stored note keeps its look when the default
// font of new notes changes later.
class Writer
{
public:
    explicit Writer(const QTextDocument &doc)
        : m_doc(doc)
    {
        // Reserves about two bytes per character, plus room for the control words.
        m_body.bytes().reserve(doc.characterCount() * 2 + 256);
    }

    QByteArray write()
    {
        // The opening \pard agrees with the starting value ql of m_alignment.
        m_body.word("uc", 1);
        m_body.word("pard");
        for (QTextBlock block = m_doc.begin(); block.isValid(); block = block.next())
            writeBlock(block);
        // The header comes last because the tables it holds are filled while the body is written.
        QByteArray result = header();
        result += m_body.bytes();
        // Closes the group that the header opens with {\rtf1.
        result += "}\r\n";
        return result;
    }

private:
    void writeBlock(const QTextBlock &block)
    {
        writeAlignment(block.blockFormat().alignment());
        // An empty paragraph has no runs, but its format still sets the height of the line.
        if (block.length() <= 1)
            writeProps(propsOf(block.charFormatIndex(), block.charFormat()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            writeProps(propsOf(fragment.charFormatIndex(), fragment.charFormat()));
            m_body.text(fragment.text());
        }
        // As in a rich-edit document, the last paragraph ends with \par as well.
        m_body.word("par");
        m_body.raw("\r\n");
    }

    void writeAlignment(Qt::Alignment alignment)
    {
        const char *word = "ql";
        if (alignment & Qt::AlignJustify)
            word = "qj";
        else if (alignment & Qt::AlignHCenter)
            word = "qc";
        else if (alignment & Qt::AlignRight)
            word = "qr";
        // Consecutive paragraphs with the same alignment write nothing.
        if (std::string_view(word) == m_alignment)
            return;
        // \pard resets paragraph properties to their defaults, which include left alignment, so ql
        // itself is never written.
        m_body.word("pard");
        if (std::string_view(word) != "ql")
            m_body.word(word);
        m_alignment = word;
    }

    // Only what differs from the previous run is written.
    void writeProps(const RtfCharProps &props)
    {
        // The first run is compared against a default-constructed RtfCharProps, so values equal to
        // those defaults are not written.
        if (props.font != m_current.font)
            m_body.word("f", props.font);
        if (props.halfPoints != m_current.halfPoints)
            m_body.word("fs", props.halfPoints);
        if (props.color != m_current.color)
            m_body.word("cf", props.color);
        if (props.bold != m_current.bold)
            props.bold ? m_body.word("b") : m_body.word("b", 0);
        if (props.italic != m_current.italic)
            props.italic ? m_body.word("i") : m_body.word("i", 0);
        if (props.underline != m_current.underline)
            props.underline ? m_body.word("ul") : m_body.word("ulnone");
        if (props.strike != m_current.strike)
            props.strike ? m_body.word("strike") : m_body.word("strike", 0);
        m_current = props;
    }

    RtfCharProps propsOf(int formatIndex, const QTextCharFormat &format)
    {
        // The cache is keyed by the document's format index, so fragments sharing a format reuse
        // the same properties and table indexes.
        const auto cached = m_propsByFormat.constFind(formatIndex);
        if (cached != m_propsByFormat.constEnd())
            return *cached;
        // Properties the format leaves unset come from the document's default font.
        const QFont font = format.font().resolve(m_doc.defaultFont());
        RtfCharProps props;
        props.font = fontIndex(font.family());
        // A font sized in pixels reports no point size and falls back to 12 points. A 10.5-point
        // font becomes 21 half-points.
        const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 12;
        props.halfPoints = std::clamp(qRound(points * 2), 1, MaxHalfPoints);
        const QBrush foreground = format.foreground();
        // A format without a brush gets entry 0, the automatic colour, so the reader's default
        // colour applies.
        props.color = foreground.style() == Qt::NoBrush ? 0 : colorIndex(foreground.color());
        props.bold = font.weight() >= QFont::DemiBold;
        props.italic = font.italic();
        props.underline = font.underline();
        props.strike = font.strikeOut();
        m_propsByFormat.insert(formatIndex, props);
        return props;
    }

    int fontIndex(const QString &family)
    {
        // A semicolon would end the name in the font table.
        QString name = family.trimmed();
        name.remove(u';');
        const auto found = m_fontIndexes.constFind(name);
        if (found != m_fontIndexes.constEnd())
            return *found;
        // Indexes follow first use. The first family seen becomes f0, which \deff0 in the header
        // makes the default font.
        const int index = int(m_fonts.size());
        m_fonts.append(name);
        m_fontIndexes.insert(name, index);
        return index;
    }

    // Index 0 of the table is the automatic colour, so the entries count from 1.
    int colorIndex(const QColor &color)
    {
        // Alpha is dropped, so one colour at different opacities shares a single entry.
        const QRgb rgb = color.rgb() & RGB_MASK;
        const auto found = m_colorIndexes.constFind(rgb);
        if (found != m_colorIndexes.constEnd())
            return *found;
        m_colors.append(rgb);
        // The index is taken after appending, so the first colour gets 1.
        const int index = int(m_colors.size());
        m_colorIndexes.insert(rgb, index);
        return index;
    }

    QByteArray header() const
    {
        RtfOutput out;
        out.raw("{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl");
        for (int i = 0; i < m_fonts.size(); ++i) {
            out.raw("{");
            out.word("f", i);
            out.word("fnil");
            out.word("fcharset", 204);
            // Font names go through text(), so braces, backslashes and non-ASCII letters in a name
            // are escaped as body text is.
            out.text(m_fonts.at(i));
            out.raw(";}");
        }
        // The lone semicolon after \colortbl is entry 0, the automatic colour.
        out.raw("}\r\n{\\colortbl ;");
        for (QRgb rgb : m_colors) {
            out.word("red", qRed(rgb));
            out.word("green", qGreen(rgb));
            out.word("blue", qBlue(rgb));
            out.raw(";");
        }
        out.raw("}\r\n");
        return out.bytes();
    }

    const QTextDocument &m_doc;
    RtfOutput m_body;
    QStringList m_fonts;
    QHash<QString, int> m_fontIndexes;
    QList<QRgb> m_colors;
    QHash<QRgb, int> m_colorIndexes;
    QHash<int, RtfCharProps> m_propsByFormat;
    // The properties last written into the body, which writeProps compares against.
    RtfCharProps m_current;
    std::string_view m_alignment = "ql";
};

} // namespace

namespace RtfWriter {

QByteArray write(const QTextDocument &doc)
{
    // A fresh Writer for each call, so no table or cache carries over between documents.
    return Writer(doc).write();
}

} // namespace RtfWriter
