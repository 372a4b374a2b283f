/*
 * Turns a whole QTextDocument into RTF bytes, header and tables included.
 */
#pragma once

#include <QByteArray>

class QTextDocument;

namespace RtfWriter {

QByteArray write(const QTextDocument &doc);

} // namespace RtfWriter
