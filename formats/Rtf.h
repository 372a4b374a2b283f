#pragma once

#include <QByteArray>

class QTextCharFormat;
class QTextDocument;

// The note editor's document to and from RTF, the form in which notes are stored.
namespace Rtf {

// A rich-edit style document in code page 1251: fonts, colours, sizes, bold, italic, underline,
// strike-out and paragraph alignment of every run.
QByteArray write(const QTextDocument &doc);

// Replaces the content of doc by the document in bytes. Bytes that are not RTF are read as plain
// UTF-8 text; text without an explicit font, size or colour takes them from defaultFormat.
// Malformed input gives whatever text could be read from it. True only when bytes held a whole
// RTF document (not cut short, nothing nested too deep to be read).
bool read(const QByteArray &bytes, QTextDocument *doc, const QTextCharFormat &defaultFormat);

bool looksLikeRtf(const QByteArray &bytes);

// Inserts text at the start of doc in format: a paragraph for every line (lines end with CR, LF
// or both).
void readPlainText(QString text, QTextDocument *doc, const QTextCharFormat &format);

} // namespace Rtf
