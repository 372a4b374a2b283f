#pragma once

#include <QString>

class QProcess;

// Another user of the machine, for tests of what the processes of other users may do. Only the
// superuser (as the tests run on the build machines) can start a process as another user; tests
// that need one skip elsewhere.
namespace OtherUser {

// Whether this process may start processes as the other user.
bool available();
// The other user: its id and its name as the system gives it.
unsigned id();
QString name();
// Makes process, once started, run as the other user (its id, group and no further groups).
void startAs(QProcess &process);
// Lets the other user make files in folder: the folder is opened to everybody, and every folder
// above it is made passable.
void openFolder(const QString &folder);

} // namespace OtherUser
