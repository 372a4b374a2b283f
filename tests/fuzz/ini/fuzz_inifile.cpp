// libFuzzer target for the INI reader. The first input byte picks how much of the rest names the
// looked-up section and key ("section\nkey"); the remainder is the file's content. Every value
// found must respect the length cap, and the reader must never crash or read out of bounds.
#include "IniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(const QString &value)
{
    if (value.size() > IniFile::MaxValueLength)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static const QString path = dir.filePath(QStringLiteral("fuzz.lng"));
    if (size == 0)
        return 0;

    const size_t nameLength = qMin<size_t>(data[0] % 32, size - 1);
    const QString names =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(nameLength));
    const QString section = names.section(u'\n', 0, 0);
    const QString key = names.section(u'\n', 1);
    const QByteArray content(reinterpret_cast<const char *>(data + 1 + nameLength),
                             qsizetype(size - 1 - nameLength));

    check(IniFile::readFromBytes(content, section, key, QString()));
    check(IniFile::readFromBytes(content, QStringLiteral("TERMS"), QStringLiteral("1002"),
                                 QString()));

    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(content);
    file.close();
    const IniFile ini(path);
    const QString fromFile = ini.ReadString(section, key, QStringLiteral("#"));
    check(fromFile);
    // The file path and the byte path must agree, and a second lookup (from the table) too.
    if (fromFile != IniFile::readFromBytes(content, section, key, QStringLiteral("#")))
        abort();
    if (ini.ReadString(section, key, QStringLiteral("#")) != fromFile)
        abort();
    check(ini.ReadString(QStringLiteral("LANG"), QStringLiteral("LANGNAME"), QString()));
    return 0;
}
