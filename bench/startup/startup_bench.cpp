// Start-up benchmark: builds program folders with 1, 20 and 200 notes (about 1 KB of formatted
// text each, every fifth with one JPEG picture of about 100 KB), starts the program on the current
// X display and reports the time from start to the last note window mapped, and the resident
// memory once all notes are shown. Run it on a display of its own, e.g.:
//   scripts/on-xvfb.sh build/bench/startup/bench_startup [runs] [--keep] [--archived N]
//                                                        [--idle seconds]
// With --keep the program folders are left in place (their paths are printed), for profiling.
// With --archived N every folder also holds N archived notes of about 40 KB of RTF and as much
// plain text, which start-up is to leave alone.
// With --idle the program is started once more from each folder and left at rest: the processor
// time it takes in that many seconds is reported, once its notes have settled.
#include "BenchData.h"
#include "DbBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <unistd.h>
#include <xcb/xcb.h>

using BenchData::jpegOfAbout100KB;
using BenchData::readText;
using BenchData::residentKB;

namespace {

// About 1 KB of RTF with bold, italic, colours and Cyrillic runs.
QByteArray noteRtf(int n)
{
    QByteArray rtf =
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 DejaVu Sans;}}"
        "{\\colortbl ;\\red200\\green0\\blue0;\\red0\\green90\\blue160;}\\pard\\f0\\fs20 ";
    rtf += "\\b Note " + QByteArray::number(n) + "\\b0\\par ";
    while (rtf.size() < 1000) {
        rtf += "Plain words, \\i italic words\\i0 , \\cf1 red\\cf0 , "
               "\\cf2\\ul blue underlined\\ul0\\cf0 "
               "\\'cf\\'f0\\'e8\\'e2\\'e5\\'f2 \\par ";
    }
    return rtf + "}";
}

QString hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// N archived notes, each about 40 KB of RTF and 40 KB of plain text.
QString archivedNotes(int n)
{
    return QStringLiteral(
               "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
               "insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, ty, arch, "
               "dtCreate, dtChange, head, data, tData, PictureHeight) "
               "select 'noname', 1, 240, 200, 20, 20, i % 4 + 1, -1, 0, 1, 1, "
               "'2024-01-10 10:00:00', '2024-01-11 10:00:00', 'Archived note ' || i, "
               "cast('{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil DejaVu Sans;}}"
               "\\pard\\f0\\fs20 Archived note ' || i || '\\par ' || words || '\\par }' "
               "as blob), 'Archived note ' || i || char(13, 10) || words, 100 "
               "from n, (select replace(hex(zeroblob(4000)), '00', 'archived, ') as words);")
        .arg(n);
}

bool buildFolder(const QString &folder, int notes, int archived, const QByteArray &jpeg)
{
    const QString program = QStringLiteral(TACKLY_PROGRAM_DIR);
    QDir().mkpath(folder + QStringLiteral("/lang"));
    QDir().mkpath(folder + QStringLiteral("/help"));
    QFile::copy(program + QStringLiteral("/Tackly"), folder + QStringLiteral("/Tackly"));
    QFile::setPermissions(folder + QStringLiteral("/Tackly"),
                          QFile::permissions(program + QStringLiteral("/Tackly")));
    for (const QString &sub : {QStringLiteral("lang"), QStringLiteral("help")}) {
        const QStringList files = QDir(program + QLatin1Char('/') + sub).entryList(QDir::Files);
        for (const QString &f : files)
            QFile::copy(program + QLatin1Char('/') + sub + QLatin1Char('/') + f,
                        folder + QLatin1Char('/') + sub + QLatin1Char('/') + f);
    }
    QString sql = readText(QStringLiteral(TACKLY_SOURCE_DIR "/data/delivered.sql"));
    sql += QStringLiteral("delete from objects;");
    for (int i = 1; i <= notes; ++i) {
        const int l = 20 + (i * 37) % 1000;
        const int t = 20 + (i * 53) % 700;
        sql += QStringLiteral(
                   "insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, ty, "
                   "arch, data, tData, PictureHeight) values ('noname', 1, 240, 200, %1, %2, "
                   "%3, -1, 0, %4, 0, x'%5', 'Note %6', 100);")
                   .arg(l)
                   .arg(t)
                   .arg(i % 4 + 1)
                   .arg(i % 5 == 0 ? 2 : 1)
                   .arg(hex(noteRtf(i)))
                   .arg(i);
        if (i % 5 == 0)
            sql +=
                QStringLiteral("insert into pictures (nid_object, pictureType, fileName, picture) "
                               "values (%1, '.jpg', '/tmp/picture%1.jpg', x'%2');")
                    .arg(i)
                    .arg(hex(jpeg));
    }
    if (archived > 0)
        sql += archivedNotes(archived);
    QString error;
    const QStringList scripts{readText(QStringLiteral(TACKLY_SOURCE_DIR "/data/schema.sql")), sql};
    if (!buildDatabaseFromSql(folder + QStringLiteral("/tackly.mdb"), scripts, &error)) {
        std::fprintf(stderr, "cannot build the database: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

// A note's button panel may fold at the tick of its timer, 10 s after start-up: rest begins after.
constexpr int SettleMs = 12000;

struct Run
{
    double ms = -1;
    long rssKB = -1;
    double restPercent = -1; // processor time at rest, in percent of one processor
};

// Processor time (user and system) that process pid has used so far, in seconds; -1 when unknown.
double processorSeconds(qint64 pid)
{
    const QString stat = readText(QStringLiteral("/proc/%1/stat").arg(pid));
    // The fields after the command's name, which is in parentheses and may hold blanks.
    const QStringList fields =
        stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
    if (fields.size() < 13)
        return -1;
    // utime and stime are the 14th and 15th fields of the line, the 12th and 13th after the name.
    return (fields.at(11).toDouble() + fields.at(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// Starts the program and waits for `windows` note windows to be mapped on the display. With
// restMs, it then measures the processor time the program takes at rest for that long.
Run runOnce(const QString &folder, int windows, int restMs = 0)
{
    Run run;
    xcb_connection_t *x = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(x))
        return run;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(x)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(x);

    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(folder);
    QElapsedTimer clock;
    clock.start();
    process.start(folder + QStringLiteral("/Tackly"), {});
    process.waitForStarted(5000);
    int mapped = 0;
    while (mapped < windows && clock.elapsed() < 60000) {
        xcb_generic_event_t *event = xcb_poll_for_event(x);
        if (!event) {
            QThread::usleep(200);
            continue;
        }
        if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY)
            ++mapped;
        free(event);
    }
    if (mapped == windows)
        run.ms = clock.nsecsElapsed() / 1e6;
    QThread::msleep(500);
    run.rssKB = residentKB(process.processId());
    if (restMs > 0 && run.ms >= 0) {
        QThread::msleep(SettleMs);
        const double before = processorSeconds(process.processId());
        QThread::msleep(restMs);
        const double after = processorSeconds(process.processId());
        if (before >= 0 && after >= 0)
            run.restPercent = (after - before) * 100000.0 / restMs;
    }
    process.terminate();
    if (!process.waitForFinished(20000))
        process.kill();
    xcb_disconnect(x);
    return run;
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool keep = args.contains(QStringLiteral("--keep"));
    const qsizetype archivedAt = args.indexOf(QStringLiteral("--archived"));
    const int archived = archivedAt >= 0 ? args.value(archivedAt + 1).toInt() : 0;
    int runs = 5;
    int restSeconds = 0;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--idle") && i + 1 < args.size())
            restSeconds = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--archived"))
            ++i;
        else if (args.at(i).toInt() > 0)
            runs = args.at(i).toInt();
    }
    const QByteArray jpeg = jpegOfAbout100KB();
    std::printf("notes  runs  start-to-last-window ms (min / median)  resident MB (median)"
                "   [JPEG %lld KB]\n",
                static_cast<long long>(jpeg.size() / 1024));
    if (archived > 0)
        std::printf("each folder also holds %d archived notes of about 40 KB\n", archived);
    for (int notes : {1, 20, 200}) {
        QTemporaryDir dir;
        if (!buildFolder(dir.path(), notes, archived, jpeg))
            return 1;
        if (keep) {
            dir.setAutoRemove(false);
            std::printf("folder with %d notes: %s\n", notes, qPrintable(dir.path()));
        }
        QList<double> times;
        QList<long> rss;
        for (int i = 0; i < runs; ++i) {
            const Run run = runOnce(dir.path(), notes);
            if (run.ms < 0) {
                std::fprintf(stderr, "run %d with %d notes did not map every window\n", i + 1,
                             notes);
                continue;
            }
            times.append(run.ms);
            rss.append(run.rssKB);
        }
        if (times.isEmpty())
            return 1;
        std::sort(times.begin(), times.end());
        std::sort(rss.begin(), rss.end());
        std::printf("%5d  %4lld  %10.0f / %-10.0f                  %6.1f\n", notes,
                    static_cast<long long>(times.size()), times.first(), times.at(times.size() / 2),
                    rss.at(rss.size() / 2) / 1024.0);
        if (restSeconds > 0) {
            const Run rest = runOnce(dir.path(), notes, restSeconds * 1000);
            if (rest.restPercent < 0)
                std::fprintf(stderr, "the program with %d notes could not be measured at rest\n",
                             notes);
            else
                std::printf("%5d  at rest: %.3f %% of a processor over %d s\n", notes,
                            rest.restPercent, restSeconds);
        }
    }
    return 0;
}
