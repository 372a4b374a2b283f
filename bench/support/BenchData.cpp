/*
 * Helpers that the benchmarks share: reading a text file, making a noisy JPEG, building a program
 * folder whose notes table is empty, and reading a process's resident memory from /proc.
 * makeFolderWithoutNotes reads its SQL scripts through readText, so a script file that cannot be
 * read becomes an empty script rather than an error.
 */
#include "BenchData.h"

#include "DbBuilder.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <cstdio>

namespace BenchData {

QString readText(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened and an empty file both give an empty string.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

QByteArray jpegOfAbout100KB()
{
    QImage image(480, 360, QImage::Format_RGB32);
    auto *random = QRandomGenerator::global();
    // Each channel gets random noise, so JPEG cannot smooth it away; & 0xFF wraps the ramps, e.g.
    // x = 479 gives 1437 + noise, kept to its low byte, and blue stays below 128.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           qRgb((x * 3 + random->bounded(60)) & 0xFF,
                                (y * 2 + random->bounded(60)) & 0xFF, random->bounded(256) / 2));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The returned bytes are empty if the encoder fails.
    image.save(&buffer, "JPG", 85);
    return bytes;
}

bool makeFolderWithoutNotes(const QString &folder, const QString &sourceDir)
{
    QDir().mkpath(folder + QStringLiteral("/lang"));
    for (const QString &f : QDir(sourceDir + QStringLiteral("/data/lang")).entryList(QDir::Files))
        QFile::copy(sourceDir + QStringLiteral("/data/lang/") + f,
                    folder + QStringLiteral("/lang/") + f);
    QString error;
    // The order matters: the schema first, then the delivered rows, then the delete, which takes
    // out only the notes and keeps the rest of the delivered rows.
    const QStringList scripts{readText(sourceDir + QStringLiteral("/data/schema.sql")),
                              readText(sourceDir + QStringLiteral("/data/delivered.sql")),
                              QStringLiteral("delete from objects;")};
    if (!buildDatabaseFromSql(folder + QStringLiteral("/tackly.mdb"), scripts, &error)) {
        std::fprintf(stderr, "cannot build the database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

long residentKB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   12345 kB" gives 12345: the label's six characters are cut, blanks
    // trimmed, and the first word taken; no such line gives -1.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace BenchData
