#pragma once

// The character properties RTF carries for a run of text, as the reader and the writer see them.
struct RtfCharProps
{
    int font = -1;       // \fN; -1 when no font was named
    int halfPoints = -1; // \fsN; -1 when no size was given
    int color = 0;       // \cfN; 0 is the automatic colour
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;

    friend bool operator==(const RtfCharProps &a, const RtfCharProps &b)
    {
        return a.font == b.font && a.halfPoints == b.halfPoints && a.color == b.color &&
               a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
               a.strike == b.strike;
    }
    friend bool operator!=(const RtfCharProps &a, const RtfCharProps &b) { return !(a == b); }
};
