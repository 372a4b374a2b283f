#pragma once

#include <QByteArrayView>

class QTextCharFormat;
class QTextDocument;

namespace RtfReader {

// Appends the content of an RTF document to the empty doc. Text without an explicit font, size
// or colour takes them from defaultFormat. True when the document was read whole: it ended where
// its outermost group closed, and no group was nested too deep to be read.
bool read(QByteArrayView bytes, QTextDocument *doc, const QTextCharFormat &defaultFormat);

} // namespace RtfReader
