/*
 * Tests the Rtf reader and writer that store a QTextDocument as RTF bytes. fill builds documents
 * from Pieces, and describe and rawText reduce a document to comparable strings. Paragraphs appear
 * with their alignment, runs show as family, size, colour and styles, and text is kept with its
 * special characters. Round trips write a filled document, read it back with newNoteFormat and
 * compare both descriptions. Other rows feed hand-written RTF to show decoding, character
 * properties, plain-text fallback, malformed input and fuzzer seeds. For malformed input, read's
 * return value tells whether the input was read whole.
 */
#include "Rtf.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace {

// A piece of a test document: text ("\n" starts a paragraph) in one format; alignment, when
// given, applies to the paragraph the piece starts in.
struct Piece
{
    // Split on "\n" by fill; each split after the first starts a new paragraph.
    QString text;
    QTextCharFormat format;
    // Empty means the paragraph keeps whatever alignment it already has.
    Qt::Alignment alignment = {};
};
using Pieces = QList<Piece>;

// styles holds any of the letters b, i, u and s, each turning on bold, italic, underline or
// strike-out. For example, "bius" sets all four.
QTextCharFormat fmt(const QString &family, qreal points, const QColor &color,
                    const QString &styles = QString())
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    f.setFontPointSize(points);
    f.setForeground(color);
    // Weight is always set, so a piece without 'b' is explicitly Normal rather than inheriting
    // bold.
    f.setFontWeight(styles.contains(u'b') ? QFont::Bold : QFont::Normal);
    f.setFontItalic(styles.contains(u'i'));
    f.setFontUnderline(styles.contains(u'u'));
    f.setFontStrikeOut(styles.contains(u's'));
    return f;
}

QTextCharFormat plainFormat()
{
    return fmt(QStringLiteral("DejaVu Sans"), 10, Qt::black);
}

// The new-note font handed to the reader; the tests' documents never use it themselves.
QTextCharFormat newNoteFormat()
{
    // describeFormat prints this colour as #123456. Expected strings containing it mark runs that
    // took the new-note colour.
    return fmt(QStringLiteral("Noto Serif"), 17, QColor(0x12, 0x34, 0x56));
}

void fill(QTextDocument *doc, const Pieces &pieces)
{
    QTextCursor cursor(doc);
    for (const Piece &piece : pieces) {
        // The alignment is merged into the block the cursor is in before the piece's text goes in.
        // That block is the paragraph the piece starts in.
        if (piece.alignment) {
            QTextBlockFormat block;
            block.setAlignment(piece.alignment);
            cursor.mergeBlockFormat(block);
        }
        const QStringList paragraphs = piece.text.split(u'\n');
        for (int i = 0; i < paragraphs.size(); ++i) {
            if (i > 0)
                cursor.insertBlock(QTextBlockFormat(), piece.format);
            cursor.insertText(paragraphs.at(i), piece.format);
        }
    }
}

QString describeFormat(const QTextCharFormat &format, const QFont &defaultFont)
{
    // Resolving against the document's default font fills in any property the format leaves unset,
    // so two formats describe alike when they look alike.
    const QFont f = format.font().resolve(defaultFont);
    const QBrush brush = format.foreground();
    QString styles;
    // Any weight from DemiBold up counts as bold.
    styles += f.weight() >= QFont::DemiBold ? u'b' : u'-';
    styles += f.italic() ? u'i' : u'-';
    styles += f.underline() ? u'u' : u'-';
    styles += f.strikeOut() ? u's' : u'-';
    // For example, fmt("DejaVu Sans", 10, Qt::black, "b") describes as "DejaVu
    // Sans|10|#000000|b---". A format with no foreground shows "auto" in the colour field.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(f.family())
        .arg(f.pointSizeF())
        .arg(brush.style() == Qt::NoBrush ? QStringLiteral("auto") : brush.color().name())
        .arg(styles);
}

// Every paragraph with its alignment, then its runs as format and text; neighbouring fragments
// of the same look count as one run.
QStringList describe(const QTextDocument &doc)
{
    QStringList lines;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        // The alignment is printed as its integer flag value, so paragraphs with different
        // alignments give different lines.
        lines << QStringLiteral("paragraph %1").arg(int(block.blockFormat().alignment()));
        // Reset per paragraph, so a run never joins one from the previous paragraph even when the
        // formats match.
        QString lastFormat;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString format = describeFormat(fragment.charFormat(), doc.defaultFont());
            // Qt may split a run into several fragments; merging them by format makes the
            // description independent of that split.
            if (format == lastFormat)
                lines.last() += fragment.text();
            else
                lines << format + QStringLiteral(" : ") + fragment.text();
            lastFormat = format;
        }
    }
    return lines;
}

// The document's characters as stored: paragraphs joined by "\n", line breaks and no-break
// spaces kept as they are.
QString rawText(const QTextDocument &doc)
{
    QStringList paragraphs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        paragraphs << block.text();
    return paragraphs.join(u'\n');
}

QString fragmentFamily(const QTextDocument &doc, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&doc));
    // A cursor's charFormat is that of the character before it, so position + 1 reads the
    // character at position.
    cursor.setPosition(position + 1);
    return cursor.charFormat().font().resolve(doc.defaultFont()).family();
}

QStringList corpusFiles()
{
    // Sorting by name keeps the data rows in the same order on every run.
    const QDir dir(TestDb::sourceDir() + QStringLiteral("/tests/fuzz/corpus/rtf"));
    QStringList files;
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // An unreadable file gives an empty array, which read then treats as no RTF.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Needed so QTest data columns can carry Pieces.
Q_DECLARE_METATYPE(Pieces)

class TestRtf : public QObject
{
    Q_OBJECT
private slots:
    void roundTrip_data()
    {
        QTest::addColumn<Pieces>("pieces");
        const QTextCharFormat plain = plainFormat();
        QTest::newRow("cyrillic") << Pieces{{QStringLiteral("Привет, мир! Ёё № «ъ»"), plain}};
        // These characters are outside the single-byte code page, including ones beyond U+FFFF.
        // They have to survive as Unicode escapes.
        QTest::newRow("outside the code page")
            << Pieces{{QStringLiteral("ä ß € 中文 😀 end 𝄞"), plain}};
        // RTF's own syntax characters appear as text and must be escaped when written.
        QTest::newRow("braces and backslashes")
            << Pieces{{QStringLiteral("a\\b {c} }{ \\par \\'cf \\u1055?"), plain}};
        // U+2028 is the document's line break inside a paragraph; it maps to and from \line.
        QTest::newRow("tabs and line breaks")
            << Pieces{{QStringLiteral("\tlead\tmid\t12\u2028next line\u2028 3\u2028"), plain}};
        QTest::newRow("empty document") << Pieces{};
        QTest::newRow("trailing empty paragraph") << Pieces{{QStringLiteral("line\n"), plain}};
        QTest::newRow("empty paragraphs") << Pieces{{QStringLiteral("\n\na\n\n\nb\n"), plain}};
        // A space right after a control word belongs to that word, so runs starting with spaces
        // after a format change must keep them.
        QTest::newRow("text after a control word") << Pieces{
            {QStringLiteral("x"), plain},
            {QStringLiteral(" 12 spaces "), fmt(QStringLiteral("DejaVu Sans"), 14, Qt::black)},
            {QStringLiteral("  b"), fmt(QStringLiteral("DejaVu Sans"), 14, Qt::black, "b")}};
        QTest::newRow("mixed runs") << Pieces{
            {QStringLiteral("Обычный "), plain},
            {QStringLiteral("bold "), fmt(QStringLiteral("DejaVu Sans"), 10, Qt::black, "b")},
            {QStringLiteral("курсив "), fmt(QStringLiteral("DejaVu Sans"), 10, Qt::black, "i")},
            {QStringLiteral("under\nline "),
             fmt(QStringLiteral("DejaVu Sans"), 10, Qt::black, "u")},
            {QStringLiteral("struck "), fmt(QStringLiteral("DejaVu Sans"), 10, Qt::black, "s")},
            {QStringLiteral("all four"),
             fmt(QStringLiteral("DejaVu Serif"), 10.5, Qt::red, "bius")},
            {QStringLiteral(" big green"),
             fmt(QStringLiteral("DejaVu Serif"), 36, QColor(0, 128, 0))},
            {QStringLiteral(" tiny 😀"),
             fmt(QStringLiteral("Liberation Mono"), 6, QColor(1, 2, 3), "i")},
            {QStringLiteral(" back"), plain}};
        // fill leaves "left" in paragraph 0, then puts each aligned piece into the empty paragraph
        // the previous "\n" opened. The last piece aligns the paragraph it starts in, which is
        // still "justified", and its text then opens "left again" with a default format.
        QTest::newRow("alignment")
            << Pieces{{QStringLiteral("left\n"), plain},
                      {QStringLiteral("centred\n"), plain, Qt::AlignHCenter},
                      {QStringLiteral("right\n"), plain, Qt::AlignRight},
                      {QStringLiteral("justified"), plain, Qt::AlignJustify},
                      {QStringLiteral("\nleft again"), plain, Qt::AlignLeft}};
    }

    // What the editor shows comes back from the stored bytes unchanged, run by run.
    void roundTrip()
    {
        QFETCH(Pieces, pieces);
        QTextDocument original;
        fill(&original, pieces);

        // Every piece sets its own font, size and colour. Nothing should take the new-note format,
        // so both descriptions must match exactly.
        const QByteArray bytes = Rtf::write(original);
        QVERIFY(Rtf::looksLikeRtf(bytes));
        QTextDocument loaded;
        QVERIFY(Rtf::read(bytes, &loaded, newNoteFormat()));

        QCOMPARE(rawText(loaded), rawText(original));
        QCOMPARE(describe(loaded), describe(original));
    }

    void writerUsesCodePageAndUnicodeEscapes()
    {
        QTextDocument doc;
        fill(&doc, {{QStringLiteral("Пр 😀 {x}"), plainFormat()}});
        const QByteArray bytes = Rtf::write(doc);
        // The header declares code page 1251 before anything else.
        QVERIFY2(bytes.startsWith("{\\rtf1\\ansi\\ansicpg1251\\deff0"), bytes.constData());
        QVERIFY2(bytes.contains("\\fcharset204 DejaVu Sans;"), bytes.constData());
        // Cyrillic letters are written as \' hex escapes in the code page, one per letter.
        QVERIFY2(bytes.contains("\\'cf\\'f0"), bytes.constData());
        QVERIFY2(bytes.contains("\\u-10179?\\u-8704?"), bytes.constData());
        // Braces in the text are escaped so they cannot open or close groups.
        QVERIFY2(bytes.contains("\\{x\\}"), bytes.constData());
        QVERIFY2(bytes.contains("\\red0\\green0\\blue0;"), bytes.constData());
    }

    // A document as a Windows rich-edit control saves it.
    void readsRichEditSample()
    {
        const QByteArray sample =
            "{\\rtf1\\ansi\\ansicpg1251\\deff0\\deflang1049{\\fonttbl{\\f0\\fswiss\\fcharset204"
            "{\\*\\panose 020b0604020202020204}{\\*\\fname Arial;}Arial CYR;}"
            "{\\f1\\fnil\\fcharset0 Tahoma;}}\r\n"
            "{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
            "{\\*\\generator Riched20 5.50.99.2050;}\\viewkind4\\uc1\\pard\\f0\\fs20\\'cf\\'f0"
            "\\u1055?\\par\r\n"
            "\\cf1\\b\\i\\ul\\strike Red\\strike0\\ulnone\\i0\\b0\\cf0\\tab\\f1\\'e9\\par\r\n"
            "\\qc\\emdash\\~\\lquote x\\rquote\\par\r\n"
            "}\r\n";
        QTextDocument doc;
        // The return value is not checked; only the text and runs that came out matter here.
        Rtf::read(sample, &doc, newNoteFormat());

        QCOMPARE(rawText(doc), QStringLiteral("ПрП\nRed\té\n—\u00A0‘x’"));
        const QStringList runs = describe(doc);
        // Run lines sit between "paragraph" lines: index 0 is the first paragraph, 1 its run, 2
        // the second paragraph, 3 to 5 its runs. \fs20 is twenty half-points, so size 10. \cf0
        // takes the new-note colour.
        QCOMPARE(runs.value(1), QStringLiteral("Arial CYR|10|#123456|---- : ПрП"));
        QCOMPARE(runs.value(3), QStringLiteral("Arial CYR|10|#ff0000|bius : Red"));
        // The tab comes before \f1, so it still uses the first font after the styles are switched
        // off.
        QCOMPARE(runs.value(4), QStringLiteral("Arial CYR|10|#123456|---- : \t"));
        // \f1 declares \fcharset0, so byte e9 is decoded in that font's character set and not in
        // the document's code page.
        QCOMPARE(runs.value(5), QStringLiteral("Tahoma|10|#123456|---- : é"));
        QCOMPARE(doc.findBlockByNumber(2).blockFormat().alignment(), Qt::AlignHCenter);
    }

    void decodes_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::newRow("document code page")
            << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0}") << QStringLiteral("Пр");
        // The same byte e9 gives different letters under the two fonts: decoding follows the
        // current font's charset.
        QTest::newRow("western font in a cyrillic document")
            << QByteArray(
                   "{\\rtf1\\ansicpg1251{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset204 B;}}"
                   "\\f0\\'e9\\'80\\f1\\'e9}")
            << QStringLiteral("é€й");
        // The two negative values join into one emoji. -3 is 65533 (0xFFFD) once 65536 is added.
        QTest::newRow("negative unicode, surrogate pair")
            << QByteArray("{\\rtf1 \\u-10179?\\u-8704?\\u-3? end}")
            << QStringLiteral("😀\uFFFD end");
        // A high surrogate with no low one after it becomes U+FFFD.
        QTest::newRow("lone surrogate")
            << QByteArray("{\\rtf1 a\\u-10179?b}") << QStringLiteral("a\uFFFDb");
        QTest::newRow("two fallback characters")
            << QByteArray("{\\rtf1 \\uc2\\u1055\\'cf\\'cfx}") << QStringLiteral("Пx");
        QTest::newRow("no fallback")
            << QByteArray("{\\rtf1 \\uc0\\u1055\\u1088 x}") << QStringLiteral("Прx");
        QTest::newRow("fallback count is scoped to the group")
            << QByteArray("{\\rtf1 {\\uc0\\u1055}\\u1088?x}") << QStringLiteral("Прx");
        // Three fallback characters are due, but the brace stops the skipping, so x is kept.
        QTest::newRow("fallback ends at a brace")
            << QByteArray("{\\rtf1 \\uc3\\u1055{x}}") << QStringLiteral("Пx");
        QTest::newRow("named characters")
            << QByteArray("{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote"
                          "\\~\\-\\_}")
            << QStringLiteral("—–•‘’“”\u00A0\u00AD\u2011");
        QTest::newRow("escaped symbols")
            << QByteArray("{\\rtf1 \\\\\\{\\}}") << QStringLiteral("\\{}");
        // A closing \par ends the last paragraph without opening an empty one; two in a row do
        // leave an empty one.
        QTest::newRow("the last paragraph ends with par")
            << QByteArray("{\\rtf1 a\\par b\\par}") << QStringLiteral("a\nb");
        QTest::newRow("empty last paragraph")
            << QByteArray("{\\rtf1 a\\par\\par}") << QStringLiteral("a\n");
        QTest::newRow("last paragraph without par")
            << QByteArray("{\\rtf1 a\\par b}") << QStringLiteral("a\nb");
        QTest::newRow("line and tab")
            << QByteArray("{\\rtf1 a\\line b\\tab c\\par d}") << QStringLiteral("a\u2028b\tc\nd");
        QTest::newRow("skipped destinations")
            << QByteArray("{\\rtf1{\\stylesheet{\\s0 Normal;}}{\\info{\\title T}}"
                          "{\\*\\unknown x}{\\pict\\pngblip 89504e47}a{\\*\\bkmkstart m}b}")
            << QStringLiteral("ab");
        // \bin4 takes the next four bytes ("}}{\\") as raw data. The } that follows closes the
        // picture, so b is ordinary text.
        QTest::newRow("binary picture data with braces")
            << QByteArray("{\\rtf1 a{\\pict\\bin4 }}{\\}b}") << QStringLiteral("ab");
        QTest::newRow("field result is text")
            << QByteArray("{\\rtf1 {\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}")
            << QStringLiteral("link");
        // Raw CR and LF bytes are dropped, while a backslash before a line end acts as \par.
        QTest::newRow("line ends carry nothing")
            << QByteArray("{\\rtf1 a\r\nb\\\r\nc}") << QStringLiteral("ab\nc");
        // Only the first top-level group is read.
        QTest::newRow("text after the document")
            << QByteArray("{\\rtf1 a}b{\\rtf1 c}") << QStringLiteral("a");
    }

    void decodes()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QTextDocument doc;
        Rtf::read(rtf, &doc, newNoteFormat());
        QCOMPARE(rawText(doc), text);
    }

    void characterProperties_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("run");
        // With no \f, \fs or \cf, the font-table and colour-table entries go unused and the run
        // takes the new-note format.
        QTest::newRow("nothing explicit takes the new-note font")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}x}")
            << QStringLiteral("Noto Serif|17|#123456|----");
        QTest::newRow("explicit font, size and colour")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl ;\\red255\\green0\\blue0;}"
                          "\\f0\\fs31\\cf1 x}")
            << QStringLiteral("Arial|15.5|#ff0000|----");
        // \f9 and \cf7 index nothing, and \cf0 is the automatic colour, so all fall back to the
        // new-note format.
        QTest::newRow("automatic colour and unknown indexes")
            << QByteArray("{\\rtf1{\\colortbl ;\\red255\\green0\\blue0;}\\f9\\cf0\\cf7 x}")
            << QStringLiteral("Noto Serif|17|#123456|----");
        QTest::newRow("switched off again")
            << QByteArray("{\\rtf1\\b\\i\\ul\\strike\\b0\\i0\\ul0\\strike0 x}")
            << QStringLiteral("Noto Serif|17|#123456|----");
        QTest::newRow("ulnone and param forms")
            << QByteArray("{\\rtf1\\b1\\i2\\uldb\\strike1\\ulnone x}")
            << QStringLiteral("Noto Serif|17|#123456|bi-s");
        QTest::newRow("plain resets")
            << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs40\\b\\i\\plain x}")
            << QStringLiteral("Noto Serif|17|#123456|----");
        // The inner group's bold and size end with it, leaving x only italic.
        QTest::newRow("a group restores") << QByteArray("{\\rtf1\\i{\\b\\fs40 y}x}")
                                          << QStringLiteral("Noto Serif|17|#123456|-i--");
        // The font table comes after the text and stops in the middle of the name, yet x is
        // described in Arial.
        QTest::newRow("cut off inside the font table")
            << QByteArray("{\\rtf1\\f0 x{\\fonttbl{\\f0 Arial ")
            << QStringLiteral("Arial|17|#123456|----");
        // An overflowing half-point count is clamped, here to 1638 points.
        QTest::newRow("huge size is clamped") << QByteArray("{\\rtf1\\fs99999999999999999999 x}")
                                              << QStringLiteral("Noto Serif|1638|#123456|----");
    }

    void characterProperties()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, run);
        QTextDocument doc;
        Rtf::read(rtf, &doc, newNoteFormat());
        // x is always the last run in these rows, so only the last described line is checked.
        QCOMPARE(describe(doc).constLast(), run + QStringLiteral(" : x"));
    }

    void notRtf_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("null") << QByteArray() << QString();
        QTest::newRow("empty") << QByteArray("") << QString();
        // CRLF, CR and LF each start a new paragraph, and RTF-looking text inside is kept as it
        // stands.
        QTest::newRow("plain text") << QByteArray("первая\r\nsecond\rthird\n{\\b x}")
                                    << QStringLiteral("первая\nsecond\nthird\n{\\b x}");
        // One leading space is enough for the bytes to be taken as plain text.
        QTest::newRow("rtf keyword later")
            << QByteArray(" {\\rtf1 x}") << QStringLiteral(" {\\rtf1 x}");
    }

    // A note without RTF still opens, in the new-note font, and loading is no undoable edit.
    void notRtf()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QTextDocument doc;
        // Filling leaves an undoable edit. The checks below prove that read replaces the content
        // without adding one while keeping undo enabled.
        fill(&doc, {{QStringLiteral("old content"), plainFormat()}});
        QVERIFY(doc.isUndoAvailable());

        QVERIFY(!Rtf::read(bytes, &doc, newNoteFormat()));

        QCOMPARE(rawText(doc), text);
        QCOMPARE(doc.begin().charFormat().font().family(), QStringLiteral("Noto Serif"));
        // Checks the first character's own format, not just the paragraph's.
        if (!text.isEmpty())
            QCOMPARE(fragmentFamily(doc, 0), QStringLiteral("Noto Serif"));
        QVERIFY(!doc.isUndoAvailable());
        QVERIFY(doc.isUndoRedoEnabled());
    }

    // Malformed input gives what could be read, and says whether the document was read whole: a
    // note's formatted text that was not can give way to its plain text.
    void malformed_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("whole");
        QTest::newRow("truncated in a group")
            << QByteArray("{\\rtf1 {\\b bold") << QStringLiteral("bold") << false;
        // The truncated escape keeps its hex digit as text, and the input counts as not whole.
        QTest::newRow("truncated escape")
            << QByteArray("{\\rtf1 a\\'c") << QStringLiteral("ac") << false;
        // An escape with bad hex keeps its letters as text, yet the input still counts as whole.
        QTest::newRow("bad hex") << QByteArray("{\\rtf1 a\\'zzb}") << QStringLiteral("azzb")
                                 << true;
        QTest::newRow("backslash at the end")
            << QByteArray("{\\rtf1 a\\") << QStringLiteral("a") << false;
        // Everything after the document's closing brace is ignored, so the input still counts as
        // whole.
        QTest::newRow("extra closing braces")
            << QByteArray("{\\rtf1 {a}}}}b") << QStringLiteral("a") << true;
        // Groups with out-of-range numbers lose their text, but reading goes on to c.
        QTest::newRow("huge numbers")
            << QByteArray("{\\rtf1{\\uc99999999999999\\u99999999999999 a}{\\u-99999999999 b}c}")
            << QStringLiteral("c") << true;
        QTest::newRow("binary length beyond the end")
            << QByteArray("{\\rtf1 a\\bin999999 b}") << QStringLiteral("a") << false;
        QTest::newRow("control characters") << QByteArray("{\\rtf1 a\x01\\u0?\\u13?\x7f"
                                                          "b}")
                                            << QStringLiteral("a\x7f"
                                                              "b")
                                            << true;
        QByteArray deep = "{\\rtf1 a";
        // 100000 nested groups pass the nesting limit. b is lost, the text outside the deep groups
        // survives, and the result counts as not whole.
        deep += QByteArray(100000, '{') + "b" + QByteArray(100000, '}') + "c}";
        QTest::newRow("deep nesting is cut, not crashed") << deep << QStringLiteral("ac") << false;
        QByteArray unclosed = "{\\rtf1 a";
        unclosed += QByteArray(100000, '{') + "b";
        QTest::newRow("deep and unclosed") << unclosed << QStringLiteral("a") << false;
    }

    void malformed()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QFETCH(bool, whole);
        QTextDocument doc;
        QCOMPARE(Rtf::read(rtf, &doc, newNoteFormat()), whole);
        QCOMPARE(rawText(doc), text);
    }

    void corpus_data()
    {
        QTest::addColumn<QString>("path");
        const QStringList files = corpusFiles();
        // Requires at least five seeds so an empty or moved corpus folder fails instead of passing
        // silently.
        QVERIFY(files.size() >= 5);
        for (const QString &path : files)
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    // Every seed of the fuzzer loads, and what was loaded survives a save and a load unchanged.
    void corpus()
    {
        QFETCH(QString, path);
        const QByteArray bytes = readFile(path);
        QTextDocument first;
        Rtf::read(bytes, &first, newNoteFormat());
        // Bytes that are not RTF only need to load without crashing; only RTF seeds are written
        // back.
        if (!Rtf::looksLikeRtf(bytes))
            return;
        QTextDocument second;
        // The second document is read from what the first one wrote, so the writer must keep
        // everything the reader produced.
        Rtf::read(Rtf::write(first), &second, newNoteFormat());
        QCOMPARE(rawText(second), rawText(first));
        QCOMPARE(describe(second), describe(first));
    }
};

// QTEST_MAIN creates a GUI application object, which QFont and QTextDocument use.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
