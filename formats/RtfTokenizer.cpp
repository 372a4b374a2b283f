/*
 * Splits the bytes into tokens one call at a time. The only state is a read position over bytes
 * the tokenizer does not own. next() chooses a helper by the first byte, and each helper moves
 * m_pos past what it consumed before it returns. Token texts are string_views into the input, so
 * the bytes must outlive the tokens.
 */
#include "RtfTokenizer.h"

#include <algorithm>
#include <climits>

namespace {

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (isDigit(c))
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

RtfTokenizer::Token RtfTokenizer::make(Type type)
{
    Token t;
    t.type = type;
    return t;
}

RtfTokenizer::RtfTokenizer(QByteArrayView bytes)
    : m_bytes(bytes)
{
}

RtfTokenizer::Token RtfTokenizer::next()
{
    // Line ends in RTF carry no meaning; they only keep the file readable.
    while (!atEnd() && (peek() == '\r' || peek() == '\n'))
        ++m_pos;
    // Empty input, or input holding only line ends, yields a default Token of type End. End then
    // repeats on every later call, since m_pos stays at the end.
    if (atEnd())
        return {};
    switch (peek()) {
    case '{':
        ++m_pos;
        return make(Type::GroupStart);
    case '}':
        ++m_pos;
        return make(Type::GroupEnd);
    case '\\':
        ++m_pos;
        return afterBackslash();
    default:
        return text();
    }
}

RtfTokenizer::Token RtfTokenizer::afterBackslash()
{
    // A backslash as the very last byte also yields End.
    if (atEnd())
        return {};
    const char c = peek();
    if (isLetter(c))
        return controlWord();
    // The symbol byte is consumed here, so hexByte starts on the first hex digit. Any other
    // symbol, such as \~ or \-, becomes a ControlSymbol carrying that byte.
    ++m_pos;
    if (c == '\'')
        return hexByte();
    Token token = make(Type::ControlSymbol);
    token.symbol = c;
    return token;
}

RtfTokenizer::Token RtfTokenizer::controlWord()
{
    const qsizetype start = m_pos;
    while (!atEnd() && isLetter(peek()))
        ++m_pos;
    Token token = make(Type::ControlWord);
    // A word of 40 letters is consumed whole, but its text keeps only the first 32.
    const qsizetype length = std::min<qsizetype>(m_pos - start, MaxWordLength);
    token.text = std::string_view(m_bytes.data() + start, size_t(length));
    token.param = readParam(&token.hasParam);
    // A single space delimits the word and belongs to it.
    if (!atEnd() && peek() == ' ')
        ++m_pos;
    // Only \bin with a digit parameter skips bytes; a plain \bin is returned like any other word.
    if (token.text == "bin" && token.hasParam)
        skipBinary(token.param);
    return token;
}

int RtfTokenizer::readParam(bool *hasParam)
{
    bool negative = false;
    // A minus counts only when a digit follows. In \li-x the minus stays unread and is returned
    // next as text.
    if (!atEnd() && peek() == '-' && m_pos + 1 < m_bytes.size() && isDigit(m_bytes[m_pos + 1])) {
        negative = true;
        ++m_pos;
    }
    *hasParam = !atEnd() && isDigit(peek());
    long long value = 0;
    int digits = 0;
    for (; !atEnd() && isDigit(peek()); ++m_pos) {
        // Digits past the tenth are consumed but ignored. Ten digits always fit in long long, and
        // 9999999999 is then clamped to INT_MAX on the next line.
        if (digits++ < MaxDigits)
            value = value * 10 + (peek() - '0');
    }
    value = std::min<long long>(value, INT_MAX);
    // After the clamp the value is at most INT_MAX, so its negation always fits in int.
    return int(negative ? -value : value);
}

// \binN is followed by N raw bytes that must not be read as RTF.
void RtfTokenizer::skipBinary(int length)
{
    if (length > 0)
        m_pos += std::min<qsizetype>(length, m_bytes.size() - m_pos);
}

RtfTokenizer::Token RtfTokenizer::hexByte()
{
    const int high = atEnd() ? -1 : hexValue(peek());
    const int low = m_pos + 1 < m_bytes.size() ? hexValue(m_bytes[m_pos + 1]) : -1;
    // On failure m_pos stays just after the quote, so the bytes that follow are read again as
    // ordinary input.
    if (high < 0 || low < 0) {
        // A broken escape: report it as the symbol \' so that the reader can ignore it.
        Token token = make(Type::ControlSymbol);
        token.symbol = '\'';
        return token;
    }
    m_pos += 2;
    Token token = make(Type::HexByte);
    // For example \'e9 gives high 14 and low 9, so the byte is 233.
    token.byte = static_cast<unsigned char>(high * 16 + low);
    return token;
}

RtfTokenizer::Token RtfTokenizer::text()
{
    const qsizetype start = m_pos;
    // next() handles every special byte itself, so a run never starts on one and always holds at
    // least one byte.
    while (!atEnd()) {
        const char c = peek();
        if (c == '\\' || c == '{' || c == '}' || c == '\r' || c == '\n')
            break;
        ++m_pos;
    }
    Token token = make(Type::Text);
    token.text = std::string_view(m_bytes.data() + start, size_t(m_pos - start));
    return token;
}
