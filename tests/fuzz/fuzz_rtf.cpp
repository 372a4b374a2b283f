#include "Rtf.h"

#include <QGuiApplication>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

// Reads any bytes as a stored note, saves what was read and reads that again. Nothing may crash,
// and the second reading must give back the text and the look of the first.

namespace {

QTextCharFormat newNoteFormat()
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans")});
    format.setFontPointSize(10);
    format.setForeground(QColor(0x20, 0x30, 0x40));
    return format;
}

QStringList describe(const QTextDocument &doc)
{
    QStringList runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        runs << QString::number(int(block.blockFormat().alignment()));
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QFont font = fragment.charFormat().font().resolve(doc.defaultFont());
            runs << QStringLiteral("%1|%2|%3|%4%5%6%7|%8")
                        .arg(font.family())
                        .arg(font.pointSizeF())
                        .arg(fragment.charFormat().foreground().color().name())
                        .arg(font.bold())
                        .arg(font.italic())
                        .arg(font.underline())
                        .arg(font.strikeOut())
                        .arg(fragment.text());
        }
    }
    return runs;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt keeps its own copy of the arguments: the fuzzer's options are none of its business.
    static int argc = 1;
    static char name[] = "fuzz_rtf";
    static char *argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QTextCharFormat format = newNoteFormat();
    QTextDocument first;
    Rtf::read(bytes, &first, format);
    const QByteArray written = Rtf::write(first);
    QTextDocument second;
    Rtf::read(written, &second, format);
    // Plain text may hold control characters that a note drops when it is saved.
    if (Rtf::looksLikeRtf(bytes) && describe(first) != describe(second))
        abort();
    return 0;
}
