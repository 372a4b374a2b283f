/*
 * Drives the real program from outside for end-to-end tests. Notes are written straight into its
 * database; X windows are found, driven and inspected by running xdotool, xprop and xwininfo as
 * child processes and parsing their standard output as text. A tool that fails or finds nothing
 * mostly gives empty lists, zeros or empty ids rather than errors. Program starts and stops the
 * program, sets QT_MESSAGE_PATTERN so each Qt message line begins with its type, and collects
 * standard error, which unexpectedErrorLines filters when the Program object is destroyed.
 */
#include "E2E.h"

#include "TpDB.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <csignal>

namespace E2E {

namespace {

// The text as one RTF paragraph: its control characters escaped, all beyond ASCII as \uN.
QByteArray rtfParagraph(const QString &text)
{
    QByteArray rtf = "{\\rtf1\\ansi ";
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
            rtf += '\\';
        if (c.unicode() < 0x80)
            rtf += char(c.unicode());
        else
            rtf += "\\u" + QByteArray::number(qint16(c.unicode())) + '?';
    }
    return rtf + "\\par}";
}

} // namespace

void addNote(const QString &folder, const QString &text, const QRect &geometry, bool archived)
{
    // Opens the folder's tackly.mdb through TpDB with the msaccess engine.
    TpDB db;
    db.engine = QStringLiteral("msaccess");
    db.base = QDir(folder).filePath(QStringLiteral("tackly.mdb"));
    db.tryToConnect(true);
    // The placeholders take width, height, x, y (w, h, l, t), the archived flag as 1 or 0, then
    // the text as head, as a one-paragraph RTF body (data) and as plain text ending in CR LF
    // (tData); a failed insert ends the whole test run with qFatal.
    if (!db.CMD(QStringLiteral("insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, "
                               "tm, ty, arch, head, data, tData) values ('noname', 1, ?, ?, ?, ?, "
                               "2, -1, 0, 1, ?, ?, ?, ?)"),
                {geometry.width(), geometry.height(), geometry.x(), geometry.y(), archived ? 1 : 0,
                 text, rtfParagraph(text), text + QStringLiteral("\r\n")}))
        qFatal("cannot store the note %s: %s", qPrintable(text), qPrintable(db.lastError()));
}

bool xdotool(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    // At most ten seconds; the output is read even after a timeout, so it holds whatever xdotool
    // had written by then.
    const bool finished = process.waitForFinished(10000);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return finished;
}

namespace {

// Like xdotool() for any program, with the wait's result ignored: only the standard output counts.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

QString xdotoolOutput(const QStringList &arguments)
{
    QString output;
    xdotool(arguments, &output);
    return output;
}

} // namespace

QStringList windowsNamed(const QString &pattern)
{
    // xdotool prints one decimal window id per line; empty lines are dropped, so no match gives an
    // empty list.
    return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool waitForWindows(const QString &pattern, int count, int timeoutMs)
{
    // Polls every 100 ms; count 0 waits until no window matches, and with timeoutMs 0 the deadline
    // has already passed, so the result is false without a search.
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        const int found = int(windowsNamed(pattern).size());
        if ((count < 0 && found > 0) || found == count)
            return true;
        QTest::qWait(100);
    }
    return false;
}

void key(const QString &keys)
{
    // --clearmodifiers lifts any modifier held at the time while the keys are typed.
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

void clickAt(const QPoint &point)
{
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
             QStringLiteral("click"), QStringLiteral("1")});
}

QList<int> windowGeometry(const QString &windowId)
{
    const QString out =
        xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
    // --shell prints lines such as X=10, Y=20, WIDTH=300, HEIGHT=200 among others, which are
    // ignored; a field missing from the output stays 0.
    QList<int> values(4);
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        const QString name = line.section(QLatin1Char('='), 0, 0);
        const int value = line.section(QLatin1Char('='), 1).toInt();
        if (name == QLatin1String("X"))
            values[0] = value;
        else if (name == QLatin1String("Y"))
            values[1] = value;
        else if (name == QLatin1String("WIDTH"))
            values[2] = value;
        else if (name == QLatin1String("HEIGHT"))
            values[3] = value;
    }
    return values;
}

QRect windowRect(const QString &pattern)
{
    // Only the first matching window counts.
    const QList<int> g = windowGeometry(windowsNamed(pattern).value(0));
    return QRect(g.at(0), g.at(1), g.at(2), g.at(3));
}

bool isShown(const QString &pattern)
{
    // --onlyvisible limits the search to mapped windows; any id printed means true.
    return !xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), pattern})
                .trimmed()
                .isEmpty();
}

void screenshot(const QString &path)
{
    // Captures the root window, that is the whole display, with ImageMagick's import.
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

namespace {

// The ids of an xprop line "NAME(WINDOW): window id # 0x1, 0x2" in decimal.
QStringList windowIds(const QString &xpropLine)
{
    QStringList ids;
    // Example: "...: window id # 0x1, 0x2" gives the text after '#', split at commas into " 0x1"
    // and " 0x2", trimmed and read as hex (base 16 accepts the 0x prefix) to "1" and "2"; parts
    // that do not parse are left out.
    const QString list = xpropLine.section(QLatin1Char('#'), 1);
    for (const QString &hex : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong id = hex.trimmed().toULongLong(&ok, 16);
        if (ok)
            ids.append(QString::number(id));
    }
    return ids;
}

} // namespace

QStringList stackingOrder()
{
    // Bottom to top as the window manager lists them, in decimal to match xdotool's ids.
    return windowIds(
        run(QStringLiteral("xprop"), {QStringLiteral("-root"), "_NET_CLIENT_LIST_STACKING"}));
}

QStringList windowStates(const QString &windowId)
{
    // xprop prints "_NET_WM_STATE(ATOM) = A, B", giving A and B; a line without '=' yields a
    // single empty entry.
    const QString line =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, "_NET_WM_STATE"});
    QStringList states;
    for (const QString &state : line.section(QLatin1Char('='), 1).split(QLatin1Char(',')))
        states.append(state.trimmed());
    return states;
}

QString activeWindow()
{
    // The first id, or an empty string when xprop gives none.
    return windowIds(run(QStringLiteral("xprop"), {QStringLiteral("-root"), "_NET_ACTIVE_WINDOW"}))
        .value(0);
}

QRect frameGeometry(const QString &windowId)
{
    // xwininfo describes the client area; each field is the text after its label up to the end of
    // that line.
    const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId});
    auto field = [&](const char *name) {
        return info.section(QLatin1String(name), 1).section(QLatin1Char('\n'), 0, 0).toInt();
    };
    const QRect client(field("Absolute upper-left X:"), field("Absolute upper-left Y:"),
                       field("Width:"), field("Height:"));
    // _NET_FRAME_EXTENTS lists left, right, top, bottom. Example: client 100,50 400x300 with
    // extents 2, 2, 24, 2 gives the frame 98,26 404x326.
    const QStringList extents =
        run(QStringLiteral("xprop"), {QStringLiteral("-id"), windowId, "_NET_FRAME_EXTENTS"})
            .section(QLatin1Char('='), 1)
            .split(QLatin1Char(','));
    // Anything other than four values leaves the client area as the result, without a frame.
    if (extents.size() != 4)
        return client;
    return client.adjusted(-extents.at(0).toInt(), -extents.at(2).toInt(), extents.at(1).toInt(),
                           extents.at(3).toInt());
}

bool isViewable(const QString &windowId)
{
    // Matches only xwininfo's viewable map state; an unmapped or unviewable window gives false.
    return run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), windowId})
        .contains(QStringLiteral("Map State: IsViewable"));
}

int visibleWindows(qint64 pid)
{
    // The class pattern '.' matches any window whose class has at least one character, so the
    // count covers the visible windows of pid; choose() compares two of these counts to see its
    // menu open.
    const QString found = xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                         QStringLiteral("--pid"), QString::number(pid),
                                         QStringLiteral("--class"), QStringLiteral(".")});
    return int(found.split(QLatin1Char('\n'), Qt::SkipEmptyParts).size());
}

namespace {

// Each message through Qt's logging starts a line with its type: "warning: ...".
const QString MessagePattern =
    QStringLiteral("%{type}: %{if-category}%{category}: %{endif}%{message}");

// Lines that Qt writes on a bare test display whatever the program does: no runtime directory
// for the user, and the X and D-Bus plugins' reports about the display and the session bus.
const QStringList PlatformNoise = {
    QStringLiteral("^warning: QStandardPaths: (XDG_RUNTIME_DIR not set|wrong permissions on "
                   "runtime directory)"),
    QStringLiteral("^warning: qt\\.qpa\\.xcb: "),
    QStringLiteral("^warning: (qt\\.dbus[a-z.]*: |QDBusConnection: )"),
};

bool matchesAny(const QString &line, const QStringList &patterns)
{
    // A line counts when any pattern matches it; a pattern not starting with ^ may match anywhere
    // in the line.
    for (const QString &pattern : patterns) {
        if (QRegularExpression(pattern).match(line).hasMatch())
            return true;
    }
    return false;
}

} // namespace

QStringList unexpectedErrorLines(const QString &errorOutput, const QStringList &expected)
{
    // With MessagePattern in force, Qt's debug and info lines start "debug: " or "info: " and are
    // dropped, as are whitespace-only lines, platform noise and the expected patterns; every other
    // line is kept in order, including lines written without Qt's logging. Example: "warning:
    // tackly.notes: note 3 was not saved: database is locked" is kept unless expectLockedSaves()
    // was called.
    static const QRegularExpression quiet(QStringLiteral("^(debug|info): "));
    QStringList unexpected;
    for (const QString &line : errorOutput.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.trimmed().isEmpty() || quiet.match(line).hasMatch() ||
            matchesAny(line, PlatformNoise) || matchesAny(line, expected))
            continue;
        unexpected.append(line);
    }
    return unexpected;
}

Program::Program(const QString &folder)
    : m_folder(folder)
    , m_process(std::make_unique<QProcess>())
{
    // Runs the folder's Tackly binary with the folder as its working directory.
    m_process->setWorkingDirectory(folder);
    m_process->setProgram(folder + QStringLiteral("/Tackly"));
    // Standard error is appended whenever the event loop delivers readyReadStandardError, as
    // during QTest::qWait; the process is the connection's context, so the connection ends with
    // it.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardError, m_process.get(),
                     [this] { readErrorOutput(); });
    // Starts from the test's whole environment, forcing the X platform plugin and the message
    // pattern that unexpectedErrorLines relies on; useBus() can add to it afterwards.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QT_MESSAGE_PATTERN"), MessagePattern);
    // The welcome note writes an autostart entry: keep it inside the test's folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
    m_process->setProcessEnvironment(env);
}

Program::~Program()
{
    // Ended in order, so that the program removes its socket; killed only when it hangs.
    if (m_process->state() != QProcess::NotRunning) {
        // terminate() sends SIGTERM; after five seconds without an exit, kill() sends SIGKILL.
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
    // Checked only after the program has ended, so all its output is in; errorOutput() also reads
    // what the event loop had not yet delivered.
    const QStringList unexpected = unexpectedErrorLines(errorOutput(), m_expected);
    // Skipped when the test has already failed, so the first failure stays the one reported.
    if (!unexpected.isEmpty() && !QTest::currentTestFailed()) {
        const QString message = QStringLiteral("the program wrote to its standard error:\n") +
                                unexpected.join(QLatin1Char('\n'));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    }
}

void Program::start(const QStringList &arguments)
{
    m_process->setArguments(arguments);
    m_process->start();
    // The wait's result is ignored; a program that did not start shows as NotRunning to the waits
    // that follow.
    m_process->waitForStarted(5000);
}

bool Program::startAndWait(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 100 ms while the program runs; an early exit ends the wait with false.
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        const QString pidText = QString::number(m_process->processId());
        // --all requires both the pid and the exact name ^Pinlet$ to match, and without
        // --onlyvisible the hidden main window counts.
        const QString found = xdotoolOutput({QStringLiteral("search"), QStringLiteral("--all"),
                                             QStringLiteral("--pid"), pidText,
                                             QStringLiteral("--name"), QStringLiteral("^Pinlet$")});
        if (!found.trimmed().isEmpty())
            return true;
        QTest::qWait(100);
    }
    return false;
}

bool Program::waitForExit(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Polls every 50 ms; the state is checked again after the loop, so an exit right at the
    // deadline still counts.
    while (!deadline.hasExpired() && m_process->state() != QProcess::NotRunning)
        QTest::qWait(50);
    return m_process->state() == QProcess::NotRunning;
}

void Program::expectLockedSaves()
{
    // Covers both logging categories and both wordings of a failed save, for any note number; the
    // second pattern matches the rescue file line for one note.
    expectErrorLine(QStringLiteral("^warning: tackly\\.(notes|shell): note \\d+ (was not|could "
                                   "not be) saved: database is locked$"));
    expectErrorLine(QStringLiteral("^warning: tackly\\.shell: the text of 1 unsaved "
                                   "note\\(s\\) is in .*tackly-unsaved\\.txt$"));
}

int Program::exitCode() const
{
    return m_process->exitCode();
}

QProcess::ExitStatus Program::exitStatus() const
{
    return m_process->exitStatus();
}

qint64 Program::pid() const
{
    return m_process->processId();
}

void Program::readErrorOutput()
{
    // Appends rather than replaces, so output from several start() calls on this object is kept.
    m_errorOutput += QString::fromUtf8(m_process->readAllStandardError());
}

QString Program::errorOutput()
{
    // Reads what is already buffered first, since the signal only fires while the event loop runs.
    readErrorOutput();
    return m_errorOutput;
}

} // namespace E2E
