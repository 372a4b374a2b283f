#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// Read-only access to an INI file with the rules of the classic private-profile reader:
// section and key names compared without case after trimming, the value after the first "="
// trimmed, one pair of matching outer quotes (' or ") removed, no escapes and no inline comments,
// lines starting with ";" ignored, the first section and the first key of a name winning, and a
// value cut to its first 2047 characters. The file is read and parsed once, at the first lookup;
// later lookups use that table, and a change to the file is seen by a new reader only. A missing
// file, section or key gives the default.
//
// Encodings: UTF-8 with or without a byte-order mark, UTF-16LE with its mark, and CP1251 for
// older files whose bytes are not valid UTF-8.
class IniFile
{
public:
    static constexpr int MaxValueLength = 2047;

    explicit IniFile(const QString &path);

    QString path() const { return m_path; }

    QString ReadString(const QString &section, const QString &key,
                       const QString &defaultValue) const;
    // Whether the file has a section of that name (also an empty one).
    bool hasSection(const QString &section) const;

    // The same lookup over the file's bytes, for callers that already hold the content.
    static QString readFromBytes(const QByteArray &content, const QString &section,
                                 const QString &key, const QString &defaultValue);

private:
    // Sections by folded name, each mapping folded key names to values.
    using Sections = QHash<QString, QHash<QString, QString>>;

    static QString decode(const QByteArray &content);
    static Sections parse(const QByteArray &content);
    static QString lookup(const Sections &sections, const QString &section, const QString &key,
                          const QString &defaultValue);
    const Sections &sections() const;

    QString m_path;
    // The file's table, made at the first lookup.
    mutable Sections m_sections;
    mutable bool m_read = false;
};
