#pragma once

#include <QByteArray>
#include <QString>

// Windows code page 1251 (Cyrillic), used by RTF documents and legacy language files.
namespace Cp1251 {

QString decode(const QByteArray &bytes);
char16_t decodeByte(unsigned char byte);

// The byte of ch in the code page, or -1 when the code page has no such character.
int encodeChar(char16_t ch);

} // namespace Cp1251
