#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QString>

// What the benchmarks share: their test data and how they read what they measure.
namespace BenchData {

// A text file's contents (UTF-8), or "" when it cannot be read.
QString readText(const QString &path);
// A 480 x 360 JPEG picture of about 100 KB, with noise so that it does not compress away.
QByteArray jpegOfAbout100KB();
// A program folder without notes in folder: the language files of the source tree sourceDir and
// a database of its schema and delivered rows, the notes taken out. False (and said on the
// standard error) when the database cannot be made.
bool makeFolderWithoutNotes(const QString &folder, const QString &sourceDir);
// The resident memory (VmRSS) of a process in KB, or -1 when it cannot be read.
long residentKB(qint64 pid);

// Turns the event loop until done() holds; false when limitMs passed first.
template<typename Done>
bool waitFor(Done done, int limitMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the paints of the widgets it filters.
class Paints : public QObject
{
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

} // namespace BenchData
