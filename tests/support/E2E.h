#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

// Helpers for end-to-end tests: the real program in a temporary program folder on the test's
// own X display, driven and observed with xdotool.
namespace E2E {

// SQL storing a note of one line of text (also its head) at the given place and size, on the
// desktop or archived.
QString noteRowSql(const QString &text, const QRect &geometry, bool archived = false);

// X windows whose name matches the regular expression (mapped or not).
QStringList windowsNamed(const QString &pattern);
// Waits until exactly `count` windows match (count -1: at least one). Bounded.
bool waitForWindows(const QString &pattern, int count = -1, int timeoutMs = 10000);
// Runs xdotool with arguments; true when it finished within 10 s. Its standard output goes to
// *output when given.
bool xdotool(const QStringList &arguments, QString *output = nullptr);
// Types keys as the X server sees real ones (xdotool key syntax, e.g. "ctrl+alt+n").
void key(const QString &keys);
// Geometry of a window: x, y, width, height.
QList<int> windowGeometry(const QString &windowId);
// Geometry of the first window whose name matches the regular expression.
QRect windowRect(const QString &pattern);
// Whether a mapped window's name matches the regular expression.
bool isShown(const QString &pattern);
// Saves a screenshot of the whole display as a PNG (for people to look at; never compared).
void screenshot(const QString &path);

// The program running from a folder.
class Program
{
public:
    explicit Program(const QString &folder);
    ~Program(); // kills the program if it still runs

    void start(const QStringList &arguments = {});
    // Starts and waits for the hidden main window: the program then answers later starts.
    bool startAndWait(const QStringList &arguments = {}, int timeoutMs = 15000);
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    qint64 pid() const;
    QString errorOutput();
    QProcess &process() { return *m_process; }

private:
    QString m_folder;
    std::unique_ptr<QProcess> m_process;
};

} // namespace E2E
