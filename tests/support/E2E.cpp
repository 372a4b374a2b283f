#include "E2E.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QThread>
#include <csignal>

namespace E2E {

QString noteRowSql(const QString &text, const QRect &geometry, bool archived)
{
    return QStringLiteral(
               "insert into objects (cnm_object, nid_typeobj, w, h, l, t, cl, st, tm, ty, "
               "arch, head, data, tData) values ('noname', 1, %2, %3, %4, %5, 2, -1, 0, "
               "1, %6, '%1', cast('{\\rtf1\\ansi %1\\par}' as blob), "
               "'%1' || char(13, 10));")
        .arg(text)
        .arg(geometry.width())
        .arg(geometry.height())
        .arg(geometry.x())
        .arg(geometry.y())
        .arg(archived ? 1 : 0);
}

bool xdotool(const QStringList &arguments, QString *output)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool finished = process.waitForFinished(10000);
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return finished;
}

namespace {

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
    return xdotoolOutput({QStringLiteral("search"), QStringLiteral("--name"), pattern})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

bool waitForWindows(const QString &pattern, int count, int timeoutMs)
{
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
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
}

QList<int> windowGeometry(const QString &windowId)
{
    const QString out =
        xdotoolOutput({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), windowId});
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
    const QList<int> g = windowGeometry(windowsNamed(pattern).value(0));
    return QRect(g.at(0), g.at(1), g.at(2), g.at(3));
}

bool isShown(const QString &pattern)
{
    return !xdotoolOutput({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                           QStringLiteral("--name"), pattern})
                .trimmed()
                .isEmpty();
}

void screenshot(const QString &path)
{
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path});
}

Program::Program(const QString &folder)
    : m_folder(folder)
    , m_process(std::make_unique<QProcess>())
{
    m_process->setWorkingDirectory(folder);
    m_process->setProgram(folder + QStringLiteral("/Tackly"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // The welcome note writes an autostart entry: keep it inside the test's folder.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder + QStringLiteral("/.config"));
    m_process->setProcessEnvironment(env);
}

Program::~Program()
{
    // Ended in order, so that the program removes its socket; killed only when it hangs.
    if (m_process->state() != QProcess::NotRunning) {
        m_process->terminate();
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
    }
}

void Program::start(const QStringList &arguments)
{
    m_process->setArguments(arguments);
    m_process->start();
    m_process->waitForStarted(5000);
}

bool Program::startAndWait(const QStringList &arguments, int timeoutMs)
{
    start(arguments);
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired() && m_process->state() == QProcess::Running) {
        const QString pidText = QString::number(m_process->processId());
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
    while (!deadline.hasExpired() && m_process->state() != QProcess::NotRunning)
        QTest::qWait(50);
    return m_process->state() == QProcess::NotRunning;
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

QString Program::errorOutput()
{
    return QString::fromUtf8(m_process->readAllStandardError());
}

} // namespace E2E
