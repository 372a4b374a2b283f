/*
 * Gives the other user's fixed id and name, a child-process hook that switches a QProcess to that
 * user, and a way to open a folder to it. Switching works only for the superuser, which available
 * checks.
 */
#include "OtherUser.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The user that owns nothing: a process of it can touch no file of the tests' own.
constexpr uid_t Nobody = 65534;

} // namespace

namespace OtherUser {

bool available()
{
    return ::geteuid() == 0;
}

unsigned id()
{
    return Nobody;
}

QString name()
{
    const passwd *entry = ::getpwuid(Nobody);
    // Falls back to the number when the system has no entry for the id.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(Nobody);
}

void startAs(QProcess &process)
{
    process.setChildProcessModifier([] {
        // Groups go first, then the group id, then the user id, since after setuid the process can
        // no longer change them; any failure ends the child with 127 instead of running the
        // program unchanged.
        if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
            ::_exit(127);
    });
}

void openFolder(const QString &folder)
{
    ::chmod(QFile::encodeName(folder).constData(), 0777);
    // Walks up from the folder's parent and stops before the root, adding only search bits to each
    // folder and keeping its other mode bits.
    for (QDir up(folder); up.cdUp() && !up.isRoot();) {
        struct stat info = {};
        const QByteArray path = QFile::encodeName(up.path());
        if (::stat(path.constData(), &info) == 0)
            ::chmod(path.constData(), (info.st_mode & 07777) | 0111);
    }
}

} // namespace OtherUser
