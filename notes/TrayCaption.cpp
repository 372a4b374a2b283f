#include "TrayCaption.h"

namespace TrayCaption {

namespace {

// i, moved back by one where it would fall between the two halves of a surrogate pair.
qsizetype characterStart(QStringView text, qsizetype i)
{
    if (i > 0 && i < text.size() && text.at(i).isLowSurrogate() && text.at(i - 1).isHighSurrogate())
        return i - 1;
    return i;
}

QStringView chopCharacter(QStringView text)
{
    if (text.isEmpty())
        return text;
    return text.left(characterStart(text, text.size() - 1));
}

} // namespace

QString fit(QStringView line, int width, const Advance &advance, bool *cut)
{
    const QStringView start = line.left(characterStart(line, qMin(line.size(), MeasuredLimit)));
    const bool longer = start.size() < line.size();
    if (cut)
        *cut = false;
    if (!longer && advance(start) <= width)
        return line.toString();
    // The longest start that fits, found by halving.
    qsizetype fits = 0;
    qsizetype tooWide = start.size() + 1;
    while (tooWide - fits > 1) {
        const qsizetype middle = fits + (tooWide - fits) / 2;
        if (advance(start.left(characterStart(start, middle))) <= width)
            fits = middle;
        else
            tooWide = middle;
    }
    QStringView shown = start.left(characterStart(start, fits));
    shown = chopCharacter(chopCharacter(shown));
    if (cut)
        *cut = true;
    return shown.toString() + QStringLiteral("...");
}

} // namespace TrayCaption
