#pragma once

#include <QByteArrayView>

#include <string_view>

// Splits RTF bytes into braces, control words, control symbols, \'hh bytes and runs of text.
// It never reads past the end and every token consumes at least one byte, so a document of any
// content is split in linear time. Letters and digits beyond the kept lengths are consumed and
// dropped; numbers saturate instead of overflowing.
class RtfTokenizer
{
public:
    enum class Type { End, GroupStart, GroupEnd, ControlWord, ControlSymbol, HexByte, Text };

    struct Token
    {
        Type type = Type::End;
        std::string_view text;  // ControlWord: the word's letters; Text: the bytes of the run
        bool hasParam = false;  // ControlWord
        int param = 0;          // ControlWord
        char symbol = 0;        // ControlSymbol
        unsigned char byte = 0; // HexByte
    };

    static constexpr int MaxWordLength = 32;
    static constexpr int MaxDigits = 10;

    explicit RtfTokenizer(QByteArrayView bytes);

    Token next();

private:
    static Token make(Type type);
    Token afterBackslash();
    Token controlWord();
    Token hexByte();
    Token text();
    int readParam(bool *hasParam);
    void skipBinary(int length);
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    char peek() const { return m_bytes[m_pos]; }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
};
