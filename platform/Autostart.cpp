/*
 * Manages an XDG autostart desktop entry: entryPath joins configHome with the entry name, and
 * enable, disable and exists all work on that one path. enable builds the Exec= value with
 * quoteExec and writes through QSaveFile, so an earlier entry is replaced only when the new one is
 * complete. Failures go back as the system's message in the optional error out-parameter.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>

namespace {

void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}

} // namespace

Autostart::Autostart(const QString &entryName)
    : m_entryName(entryName)
{
}

QString Autostart::configHome()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory rules require, and the home
    // fallback is used.
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return QDir::cleanPath(xdg);
    return QDir::homePath() + QStringLiteral("/.config");
}

QString Autostart::entryPath() const
{
    return configHome() + QStringLiteral("/autostart/") + m_entryName + QStringLiteral(".desktop");
}

bool Autostart::exists() const
{
    return QFileInfo(entryPath()).isFile();
}

QString Autostart::quoteExec(const QString &path)
{
    // First pass, shell quoting inside double quotes: the path a"b becomes "a\"b".
    QString quoted;
    quoted.reserve(path.size() + 8);
    quoted += QLatin1Char('"');
    for (QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');

    // Second pass, desktop-entry string escaping: "a\"b" becomes "a\\"b", and 50% becomes 50%%.
    // Each character grows to at most two, hence the reserve.
    QString value;
    value.reserve(quoted.size() * 2);
    for (QChar c : quoted) {
        switch (c.unicode()) {
        case '\\':
            value += QStringLiteral("\\\\");
            break;
        case '\n':
            value += QStringLiteral("\\n");
            break;
        case '\r':
            value += QStringLiteral("\\r");
            break;
        case '\t':
            value += QStringLiteral("\\t");
            break;
        case '%':
            value += QStringLiteral("%%");
            break;
        default:
            value += c;
        }
    }
    return value;
}

bool Autostart::enable(const QString &programPath, QString *error)
{
    if (programPath.isEmpty()) {
        setError(error, qt_error_string(EINVAL));
        return false;
    }
    const QString path = entryPath();
    const QString folder = QFileInfo(path).absolutePath();
    // The isDir check catches a non-folder standing at the folder's path; ENOTDIR is reported when
    // something is there, else EACCES.
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) {
        setError(error, qt_error_string(QFileInfo::exists(folder) ? ENOTDIR : EACCES));
        return false;
    }

    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Tackly\n"
                                        "Exec=%1\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(quoteExec(programPath));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        setError(error, file.errorString());
        return false;
    }
    const QByteArray bytes = text.toUtf8();
    // A short write counts as failure; without commit the temporary file is discarded and the old
    // entry stays.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool Autostart::disable(QString *error)
{
    const QString path = entryPath();
    const QFileInfo info(path);
    // A dangling symlink reports exists() as false but is still an entry, so it is removed too.
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}
