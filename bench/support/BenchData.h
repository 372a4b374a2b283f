#pragma once

#include <QByteArray>
#include <QString>

// What the benchmarks share: their test data and how they read what they measure.
namespace BenchData {

// A text file's contents (UTF-8), or "" when it cannot be read.
QString readText(const QString &path);
// A 480 x 360 JPEG picture of about 100 KB, with noise so that it does not compress away.
QByteArray jpegOfAbout100KB();
// The resident memory (VmRSS) of a process in KB, or -1 when it cannot be read.
long residentKB(qint64 pid);

} // namespace BenchData
