#include "RtfReader.h"

#include "Cp1251.h"
#include "RtfCharProps.h"
#include "RtfDocumentBuilder.h"
#include "RtfKeywords.h"
#include "RtfTokenizer.h"

#include <algorithm>
#include <vector>

namespace {

constexpr size_t MaxGroupDepth = 1000;
constexpr int MaxFontNameLength = 256;
// Qt's table of text formats hashes all font-family lists alike, so every distinct family slows
// down each later run; no real note comes near this many fonts.
constexpr int MaxFonts = 256;
constexpr int MaxHalfPoints = 3276; // 1638 points, the largest size RTF knows

// The Windows character sets that fonts name with \fcharsetN.
constexpr int AnsiCharset = 0;
constexpr int CyrillicCharset = 204;

enum class Destination { Text, FontTable, ColorTable, Skip };

// Properties that RTF scopes to a group: a closing brace restores the enclosing group's.
struct GroupState
{
    Destination destination = Destination::Text;
    RtfCharProps chars;
    Qt::Alignment alignment = Qt::AlignLeft;
    int unicodeSkip = 1; // \ucN: how many fallback characters follow each \uN
};

char16_t decodeCp1252(unsigned char byte)
{
    // Bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
    // clang-format off
    static const char16_t table[32] = {
        0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
        0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
        0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
        0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
    };
    // clang-format on
    return byte >= 0x80 && byte < 0xA0 ? table[byte - 0x80] : char16_t(byte);
}

char16_t decodeByte(unsigned char byte, int codePage)
{
    if (byte < 0x80)
        return byte;
    switch (codePage) {
    case 1251:
        return Cp1251::decodeByte(byte);
    case 1252:
        return decodeCp1252(byte);
    default:
        return byte; // an unknown code page is read as Latin-1
    }
}

int codePageOf(int charset, int documentCodePage)
{
    switch (charset) {
    case CyrillicCharset:
        return 1251;
    case AnsiCharset:
        return 1252;
    default:
        return documentCodePage;
    }
}

bool toggleValue(const RtfTokenizer::Token &t)
{
    return !t.hasParam || t.param != 0;
}

class Parser
{
public:
    Parser(QTextDocument *doc, const QTextCharFormat &defaultFormat)
        : m_tables(defaultFormat)
        , m_builder(doc, m_tables)
        , m_stack(1)
    {
    }

    // True when the document was read whole: its outermost group closed, and no group was
    // left out for its depth.
    bool parse(QByteArrayView bytes)
    {
        RtfTokenizer tokenizer(bytes);
        bool closed = false;
        for (auto t = tokenizer.next(); t.type != RtfTokenizer::Type::End; t = tokenizer.next()) {
            if (!token(t)) {
                closed = true;
                break;
            }
        }
        closeFontName(); // a document cut off inside its font table
        m_builder.finish(top().chars, top().alignment);
        return closed && !m_tooDeep;
    }

private:
    using Token = RtfTokenizer::Token;
    using Type = RtfTokenizer::Type;
    using Word = RtfKeywords::Word;

    GroupState &top() { return m_stack.back(); }
    const GroupState &top() const { return m_stack.back(); }

    // Returns false once the document's outermost group has closed.
    bool token(const Token &t)
    {
        if (t.type == Type::GroupStart) {
            groupStart();
            return true;
        }
        if (t.type == Type::GroupEnd)
            return groupEnd();
        if (m_ignoredDepth > 0 || top().destination == Destination::Skip)
            return true;
        switch (t.type) {
        case Type::ControlWord:
            controlWord(t);
            break;
        case Type::ControlSymbol:
            controlSymbol(t.symbol);
            break;
        case Type::HexByte:
            if (!skippedAsFallback())
                character(decodeByte(t.byte, currentCodePage()));
            break;
        case Type::Text:
            textBytes(t.text);
            break;
        default:
            break;
        }
        return true;
    }

    // Groups nested deeper than the limit are ignored whole, so the stack stays bounded.
    void groupStart()
    {
        m_pendingSkip = 0;
        if (m_ignoredDepth > 0 || m_stack.size() >= MaxGroupDepth) {
            ++m_ignoredDepth;
            m_tooDeep = true;
        } else
            m_stack.push_back(top());
    }

    bool groupEnd()
    {
        m_pendingSkip = 0;
        if (m_ignoredDepth > 0) {
            --m_ignoredDepth;
            return true;
        }
        // The bottom entry stands outside the document's group, whose end ends the document.
        if (m_stack.size() <= 2)
            return false;
        if (top().destination == Destination::FontTable)
            closeFontName();
        m_stack.pop_back();
        return true;
    }

    // After \uN the next characters are a fallback for readers without Unicode.
    bool skippedAsFallback()
    {
        if (m_pendingSkip == 0)
            return false;
        --m_pendingSkip;
        return true;
    }

    void controlWord(const Token &t)
    {
        if (skippedAsFallback())
            return;
        const RtfKeywords::Info info = RtfKeywords::lookUp(t.text);
        GroupState &state = top();
        RtfCharProps &chars = state.chars;
        switch (info.word) {
        case Word::FontTable:
            state.destination = Destination::FontTable;
            break;
        case Word::ColorTable:
            state.destination = Destination::ColorTable;
            m_tables.colors.clear();
            break;
        case Word::SkipDestination:
            state.destination = Destination::Skip;
            break;
        case Word::AnsiCodePage:
            m_codePage = t.param;
            break;
        case Word::DefaultFont:
            m_defaultFont = t.param;
            break;
        case Word::Font:
            if (state.destination == Destination::FontTable)
                defineFont(t.param);
            else
                chars.font = t.param;
            break;
        case Word::FontCharset:
            if (state.destination == Destination::FontTable && m_fontBeingDefined >= 0)
                m_tables.fonts[m_fontBeingDefined].charset = t.param;
            break;
        case Word::FontSize:
            chars.halfPoints = t.param > 0 ? std::min(t.param, MaxHalfPoints) : -1;
            break;
        case Word::Color:
            chars.color = std::max(t.param, 0);
            break;
        case Word::Red:
            colorComponent(&m_red, t.param);
            break;
        case Word::Green:
            colorComponent(&m_green, t.param);
            break;
        case Word::Blue:
            colorComponent(&m_blue, t.param);
            break;
        case Word::Bold:
            chars.bold = toggleValue(t);
            break;
        case Word::Italic:
            chars.italic = toggleValue(t);
            break;
        case Word::Underline:
            chars.underline = toggleValue(t);
            break;
        case Word::UnderlineNone:
            chars.underline = false;
            break;
        case Word::Strike:
            chars.strike = toggleValue(t);
            break;
        case Word::Plain:
            chars = RtfCharProps();
            break;
        case Word::Pard:
        case Word::AlignLeft:
            state.alignment = Qt::AlignLeft;
            break;
        case Word::AlignCenter:
            state.alignment = Qt::AlignHCenter;
            break;
        case Word::AlignRight:
            state.alignment = Qt::AlignRight;
            break;
        case Word::AlignJustify:
            state.alignment = Qt::AlignJustify;
            break;
        case Word::Par:
            paragraph();
            break;
        case Word::Line:
            character(u'\u2028');
            break;
        case Word::Tab:
            character(u'\t');
            break;
        case Word::Unicode:
            unicode(t);
            break;
        case Word::UnicodeSkip:
            state.unicodeSkip = std::max(t.param, 0);
            break;
        case Word::Special:
            character(info.character);
            break;
        case Word::Unknown:
            break;
        }
    }

    void controlSymbol(char symbol)
    {
        if (skippedAsFallback())
            return;
        switch (symbol) {
        case '*': // an optional destination this reader does not know
            top().destination = Destination::Skip;
            break;
        case '\\':
        case '{':
        case '}':
            character(char16_t(symbol));
            break;
        case '~':
            character(u'\u00A0');
            break;
        case '-':
            character(u'\u00AD');
            break;
        case '_':
            character(u'\u2011');
            break;
        case '\r':
        case '\n':
            paragraph();
            break;
        default:
            break;
        }
    }

    void unicode(const Token &t)
    {
        // N is a signed 16-bit number; writers also give the unsigned form.
        const int value = t.param < 0 ? t.param + 0x10000 : t.param;
        if (t.hasParam && value >= 0 && value <= 0xFFFF)
            character(char16_t(value));
        m_pendingSkip = top().unicodeSkip;
    }

    void textBytes(std::string_view bytes)
    {
        const int codePage = currentCodePage();
        for (char c : bytes) {
            if (!skippedAsFallback())
                character(decodeByte(static_cast<unsigned char>(c), codePage));
        }
    }

    void character(char16_t ch)
    {
        switch (top().destination) {
        case Destination::Text:
            m_builder.appendChar(ch, top().chars);
            break;
        case Destination::FontTable:
            fontNameChar(ch);
            break;
        case Destination::ColorTable:
            if (ch == u';')
                addColor();
            break;
        case Destination::Skip:
            break;
        }
    }

    void paragraph()
    {
        if (top().destination == Destination::Text)
            m_builder.endParagraph(top().chars, top().alignment);
    }

    int currentCodePage() const
    {
        int font = top().chars.font >= 0 ? top().chars.font : m_defaultFont;
        if (top().destination == Destination::FontTable)
            font = m_fontBeingDefined;
        const RtfFontDef fontDef = m_tables.fonts.value(font);
        return codePageOf(fontDef.charset, m_codePage);
    }

    void defineFont(int index)
    {
        closeFontName();
        if (m_tables.fonts.size() >= MaxFonts && !m_tables.fonts.contains(index)) {
            m_fontBeingDefined = -1;
            return;
        }
        m_fontBeingDefined = index;
        m_tables.fonts[index] = RtfFontDef();
        m_fontNameOpen = true;
    }

    // A font's name runs up to the semicolon.
    void fontNameChar(char16_t ch)
    {
        if (!m_fontNameOpen || m_fontBeingDefined < 0)
            return;
        if (ch == u';') {
            closeFontName();
            return;
        }
        QString &name = m_tables.fonts[m_fontBeingDefined].name;
        if (name.size() < MaxFontNameLength && ch >= 0x20)
            name.append(QChar(ch));
    }

    // Also a name without its semicolon ends with the font's group or the next font.
    void closeFontName()
    {
        if (!m_fontNameOpen || m_fontBeingDefined < 0)
            return;
        QString &name = m_tables.fonts[m_fontBeingDefined].name;
        name = name.trimmed();
        m_fontNameOpen = false;
    }

    void colorComponent(int *component, int value)
    {
        if (top().destination != Destination::ColorTable)
            return;
        *component = std::clamp(value, 0, 255);
        m_colorGiven = true;
    }

    // A colour entry ends with a semicolon; an entry without components is the automatic colour.
    void addColor()
    {
        m_tables.colors.append(m_colorGiven ? QColor(m_red, m_green, m_blue) : QColor());
        m_red = m_green = m_blue = 0;
        m_colorGiven = false;
    }

    RtfFormatTables m_tables;
    RtfDocumentBuilder m_builder;
    std::vector<GroupState> m_stack;
    int m_ignoredDepth = 0;
    bool m_tooDeep = false; // a group was left out for its depth
    int m_pendingSkip = 0;
    int m_codePage = 1252;
    int m_defaultFont = 0;
    int m_fontBeingDefined = -1;
    bool m_fontNameOpen = false;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colorGiven = false;
};

} // namespace

namespace RtfReader {

bool read(QByteArrayView bytes, QTextDocument *doc, const QTextCharFormat &defaultFormat)
{
    return Parser(doc, defaultFormat).parse(bytes);
}

} // namespace RtfReader
