/*
 * Reads INI-style files into case-folded sections of key/value pairs and answers lookups from
 * them. A file is read and parsed only at its first query, so later changes on disk are not seen;
 * readFromBytes parses given bytes the same way. Parsing decodes the bytes, then walks the text
 * line by line, keeping the first of any repeated section or key.
 */
#include "IniFile.h"

#include "Cp1251.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Names are trimmed and case-folded, so "[ Terms ]" and "terms" name one section.
QString foldName(QStringView name)
{
    return name.trimmed().toString().toCaseFolded();
}

QString cutValue(QStringView value)
{
    if (value.size() <= IniFile::MaxValueLength)
        return value.toString();
    // Cuts at MaxValueLength UTF-16 units; when the last of them opens a surrogate pair, one fewer
    // is kept.
    QStringView cut = value.left(IniFile::MaxValueLength);
    // Never leave half of a surrogate pair at the end.
    if (cut.back().isHighSurrogate())
        cut.chop(1);
    return cut.toString();
}

QString valueOf(QStringView raw)
{
    QStringView value = raw.trimmed();
    if (value.size() >= 2) {
        const QChar first = value.front();
        // Only a matching pair of quotes is removed: 'x' gives x, while 'x stays as it is.
        if ((first == u'"' || first == u'\'') && value.back() == first)
            value = value.mid(1, value.size() - 2);
    }
    return cutValue(value);
}

} // namespace

IniFile::IniFile(const QString &path)
    : m_path(path)
{
}

QString IniFile::ReadString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    return lookup(sections(), section, key, defaultValue);
}

bool IniFile::hasSection(const QString &section) const
{
    return sections().contains(foldName(section));
}

const IniFile::Sections &IniFile::sections() const
{
    // A file that cannot be opened reads as empty, so every lookup returns its default.
    if (!m_read) {
        m_read = true;
        QFile file(m_path);
        if (file.open(QIODevice::ReadOnly))
            m_sections = parse(file.readAll());
    }
    return m_sections;
}

QString IniFile::readFromBytes(const QByteArray &content, const QString &section,
                               const QString &key, const QString &defaultValue)
{
    return lookup(parse(content), section, key, defaultValue);
}

QString IniFile::decode(const QByteArray &content)
{
    if (content.startsWith("\xEF\xBB\xBF")) {
        QStringDecoder utf8(QStringDecoder::Utf8);
        return utf8(content.mid(3));
    }
    if (content.startsWith("\xFF\xFE")) {
        QStringDecoder utf16(QStringDecoder::Utf16LE);
        return utf16(content.mid(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(content);
    // UTF-8 is tried first; any invalid sequence makes the whole file decode as code page 1251
    // instead.
    if (!utf8.hasError())
        return text;
    // Bytes that are not UTF-8 come from an older file in the Cyrillic code page.
    return Cp1251::decode(content);
}

IniFile::Sections IniFile::parse(const QByteArray &content)
{
    Sections sections;
    const QString text = decode(content);
    QHash<QString, QString> *current = nullptr;

    qsizetype pos = 0;
    while (pos < text.size()) {
        qsizetype end = pos;
        // Both line ends split, so a CR LF pair yields an empty line that is then skipped.
        while (end < text.size() && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        const QStringView line = QStringView(text).mid(pos, end - pos).trimmed();
        pos = end + 1;

        if (line.isEmpty() || line.front() == u';')
            continue;
        if (line.front() == u'[') {
            // A header without a closing bracket takes the rest of the line as its name.
            const qsizetype close = line.indexOf(u']');
            const QString name = foldName(close < 0 ? line.mid(1) : line.mid(1, close - 1));
            // A later section of the same name is never consulted.
            if (sections.contains(name)) {
                current = nullptr;
            } else {
                current = &sections[name];
            }
            continue;
        }
        const qsizetype equals = line.indexOf(u'=');
        // Lines before the first section, under a repeated section, or without an equals sign are
        // dropped.
        if (!current || equals < 0)
            continue;
        const QString name = foldName(line.left(equals));
        // The first value of a repeated key wins.
        if (name.isEmpty() || current->contains(name))
            continue;
        current->insert(name, valueOf(line.mid(equals + 1)));
    }
    return sections;
}

QString IniFile::lookup(const Sections &sections, const QString &section, const QString &key,
                        const QString &defaultValue)
{
    const auto found = sections.constFind(foldName(section));
    if (found == sections.constEnd())
        return defaultValue;
    const auto value = found->constFind(foldName(key));
    if (value == found->constEnd())
        return defaultValue;
    return *value;
}
