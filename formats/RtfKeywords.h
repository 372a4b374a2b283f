#pragma once

#include <string_view>

// The control words the RTF reader acts on.
namespace RtfKeywords {

enum class Word {
    Unknown,
    FontTable,
    ColorTable,
    SkipDestination,
    AnsiCodePage,
    DefaultFont,
    Font,
    FontCharset,
    FontSize,
    Color,
    Red,
    Green,
    Blue,
    Bold,
    Italic,
    Underline,
    UnderlineNone,
    Strike,
    Plain,
    Pard,
    AlignLeft,
    AlignCenter,
    AlignRight,
    AlignJustify,
    Par,
    Line,
    Tab,
    Unicode,
    UnicodeSkip,
    Special,
};

struct Info
{
    Word word = Word::Unknown;
    char16_t character = 0; // Special: the character the word stands for
};

Info lookUp(std::string_view word);

} // namespace RtfKeywords
