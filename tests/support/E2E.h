#pragma once

#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <memory>

// Helpers for end-to-end tests: the real program in a temporary program folder on the test's
// own X display, driven and observed with xdotool.
namespace E2E {

// Stores a note of one line of text (also its head) at the given place and size, on the desktop
// or archived, in the database of the program folder, every value bound.
void addNote(const QString &folder, const QString &text, const QRect &geometry,
             bool archived = false);

// X windows whose name matches the regular expression (mapped or not).
QStringList windowsNamed(const QString &pattern);
// Waits until exactly `count` windows match (count -1: at least one). Bounded.
bool waitForWindows(const QString &pattern, int count = -1, int timeoutMs = 10000);
// Runs xdotool with arguments; true when it finished within 10 s. Its standard output goes to
// *output when given.
bool xdotool(const QStringList &arguments, QString *output = nullptr);
// Types keys as the X server sees real ones (xdotool key syntax, e.g. "ctrl+alt+n").
void key(const QString &keys);
// A click of the left mouse button at a point of the screen.
void clickAt(const QPoint &point);
// Geometry of a window: x, y, width, height.
QList<int> windowGeometry(const QString &windowId);
// Geometry of the first window whose name matches the regular expression.
QRect windowRect(const QString &pattern);
// Whether a mapped window's name matches the regular expression.
bool isShown(const QString &pattern);
// Saves a screenshot of the whole display as a PNG (for people to look at; never compared).
void screenshot(const QString &path);

// Windows are named by their X id as xdotool prints it (decimal).
// The window manager's clients, bottom to top (_NET_CLIENT_LIST_STACKING).
QStringList stackingOrder();
// The window manager's states of a window (_NET_WM_STATE), e.g. "_NET_WM_STATE_ABOVE".
QStringList windowStates(const QString &windowId);
// The window that has the focus (_NET_ACTIVE_WINDOW).
QString activeWindow();
// The place of a window with the window manager's frame around it (_NET_FRAME_EXTENTS).
QRect frameGeometry(const QString &windowId);
// Mapped and on the screen (not minimised, not hidden).
bool isViewable(const QString &windowId);
// Visible windows of a process.
int visibleWindows(qint64 pid);

// What the program wrote to its standard error that no test expects: every warning, critical or
// fatal message and every line not written through Qt's logging, except the lines of Qt's own
// platform noise (no D-Bus session, no XDG_RUNTIME_DIR, ...) and those matching one of expected
// (regular expressions). Debug and info messages are the program's diary, never unexpected.
QStringList unexpectedErrorLines(const QString &errorOutput, const QStringList &expected = {});

// The program running from a folder. Its standard error is read while it runs; when the object
// goes, a line on it that the test did not expect (see unexpectedErrorLines) fails the test.
class Program
{
public:
    explicit Program(const QString &folder);
    ~Program(); // ends the program if it still runs, then checks its standard error

    void start(const QStringList &arguments = {});
    // Starts and waits for the hidden main window: the program then answers later starts.
    bool startAndWait(const QStringList &arguments = {}, int timeoutMs = 15000);
    bool waitForExit(int timeoutMs = 15000);
    int exitCode() const;
    QProcess::ExitStatus exitStatus() const;
    qint64 pid() const;
    // Everything written to standard error so far, in every start of this object.
    QString errorOutput();
    // Lines matching pattern (a regular expression) are expected on standard error: a test
    // that provokes an error says so before the program writes it.
    void expectErrorLine(const QString &pattern) { m_expected.append(pattern); }
    // The lines of saves that fail while another program holds the file, and of the rescue file
    // that takes their text at the end.
    void expectLockedSaves();
    QProcess &process() { return *m_process; }

private:
    void readErrorOutput();

    QString m_folder;
    std::unique_ptr<QProcess> m_process;
    QString m_errorOutput;
    QStringList m_expected;
};

} // namespace E2E
