// Times the RTF codec on a note of about 1 MiB of mixed formatting: runs of bold, italic,
// underlined and struck text in several fonts, sizes and colours, Cyrillic and Latin words and
// some emoji. Prints the median of several runs for encoding and for decoding.

#include "Rtf.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 7;
// The target is the size of the RTF output, not of the text, and it is checked only after each
// batch of 500 paragraphs, so the final RTF can exceed it by up to one batch.
constexpr qsizetype TargetBytes = 1024 * 1024;

QTextCharFormat randomFormat(QRandomGenerator &random)
{
    static const QStringList families = {QStringLiteral("DejaVu Sans"),
                                         QStringLiteral("DejaVu Serif"),
                                         QStringLiteral("DejaVu Sans Mono")};
    static const QList<QColor> colors = {Qt::black, Qt::darkRed, Qt::darkBlue, QColor(0, 128, 0),
                                         QColor(255, 128, 0)};
    // The size 10 appears three times, so about three runs in seven are drawn at 10 points.
    static const qreal sizes[] = {8, 10, 10, 10, 12, 14, 18};
    QTextCharFormat format;
    format.setFontFamilies(QStringList{families.at(random.bounded(int(families.size())))});
    format.setFontPointSize(sizes[random.bounded(int(std::size(sizes)))]);
    format.setForeground(colors.at(random.bounded(int(colors.size()))));
    // Each attribute is drawn on its own: bold about one run in four, italic one in five,
    // underline one in eight, strike-out one in twelve.
    format.setFontWeight(random.bounded(4) == 0 ? QFont::Bold : QFont::Normal);
    format.setFontItalic(random.bounded(5) == 0);
    format.setFontUnderline(random.bounded(8) == 0);
    format.setFontStrikeOut(random.bounded(12) == 0);
    return format;
}

QString randomRun(QRandomGenerator &random)
{
    static const QStringList words = {
        QStringLiteral("заметка"),   QStringLiteral("купить"),   QStringLiteral("молоко"),
        QStringLiteral("позвонить"), QStringLiteral("завтра"),   QStringLiteral("встреча"),
        QStringLiteral("note"),      QStringLiteral("meeting"),  QStringLiteral("tomorrow"),
        QStringLiteral("call"),      QStringLiteral("the"),      QStringLiteral("list"),
        QStringLiteral("12:30"),     QStringLiteral("{braces}"), QStringLiteral("😀"),
        QStringLiteral("Ёлка"),      QStringLiteral("café")};
    QString run;
    // A run is 1 to 8 words, each followed by a tab about one time in twenty and by a blank
    // otherwise, so every run ends in white space.
    const int count = 1 + random.bounded(8);
    for (int i = 0; i < count; ++i) {
        run += words.at(random.bounded(int(words.size())));
        run += random.bounded(20) == 0 ? u'\t' : u' ';
    }
    return run;
}

// Paragraphs of a few runs each, until the document's RTF reaches the target size.
void buildDocument(QTextDocument *doc)
{
    // The fixed seed makes the document, and so the RTF being timed, the same on every start,
    // which lets timings from different starts be compared.
    QRandomGenerator random(20240601);
    QTextCursor cursor(doc);
    // All insertions form one edit block, so the whole build is a single undo step.
    cursor.beginEditBlock();
    while (true) {
        for (int paragraph = 0; paragraph < 500; ++paragraph) {
            const int runs = 1 + random.bounded(6);
            for (int i = 0; i < runs; ++i)
                cursor.insertText(randomRun(random), randomFormat(random));
            // The merge applies to the paragraph just filled, before insertBlock starts the next
            // one, so about one paragraph in ten is centred.
            if (random.bounded(10) == 0) {
                QTextBlockFormat centred;
                centred.setAlignment(Qt::AlignHCenter);
                cursor.mergeBlockFormat(centred);
            }
            cursor.insertBlock();
        }
        // The whole document is encoded after each batch, so building costs more as the document
        // grows; this happens before any timing starts.
        if (Rtf::write(*doc).size() >= TargetBytes)
            break;
    }
    cursor.endEditBlock();
}

// Counts the fragments of each block; neighbouring runs that got equal formats share one fragment,
// so this can be less than the number of insertText calls.
int countRuns(const QTextDocument &doc)
{
    int runs = 0;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            ++runs;
    }
    return runs;
}

// work(i) is the i-th of the timed runs.
template<typename Work>
double medianMs(Work work)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work(i);
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With Runs at 7 the sorted list has an odd length, and index 3 is its middle value.
    return times[times.size() / 2];
}

void report(const char *what, double ms, qsizetype bytes)
{
    // Throughput is MiB of RTF divided by the median time in seconds, for example 1 MiB in 250 ms
    // gives 4.0 MB/s.
    std::printf("%s: %8.1f ms  %7.1f MB/s\n", what, ms, bytes / (1024.0 * 1024.0) / (ms / 1000.0));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    QTextDocument doc;
    buildDocument(&doc);
    // This reference encoding's size is the byte count used for both the encode and the decode
    // figures.
    const QByteArray rtf = Rtf::write(doc);
    std::printf("document: %d characters, %d paragraphs, %d runs; RTF %lld bytes (%.2f MiB)\n",
                doc.characterCount(), doc.blockCount(), countRuns(doc), qlonglong(rtf.size()),
                rtf.size() / (1024.0 * 1024.0));
    std::printf("median of %d runs; MB/s are MiB of RTF per second\n", Runs);

    QByteArray written;
    // Each run's result is assigned to a variable outside the lambda, so every encoding is kept
    // until the next one replaces it.
    report("encode", medianMs([&](int) { written = Rtf::write(doc); }), rtf.size());

    QTextCharFormat newNote;
    newNote.setFontFamilies(QStringList{QStringLiteral("DejaVu Sans")});
    newNote.setFontPointSize(10);
    // Each run loads into a fresh document, as a note window does; making and freeing the
    // documents is not timed.
    std::vector<std::unique_ptr<QTextDocument>> loaded;
    for (int i = 0; i < Runs; ++i)
        loaded.push_back(std::make_unique<QTextDocument>());
    // Every run decodes the same reference bytes, run i into its own empty document, so no run
    // starts with text already loaded.
    report("decode", medianMs([&](int i) { Rtf::read(rtf, loaded[i].get(), newNote); }),
           rtf.size());
    return 0;
}
