#include "ProgramValues.h"

#include <QCoreApplication>
#include <QFileInfo>

QString exePath;

QString programFolderOf(const QString &programFile)
{
    QString folder = QFileInfo(programFile).absolutePath();
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

void initProgramValues()
{
    // /proc/self/exe names the program file itself, whatever the current folder or the
    // (possibly relative, possibly symlinked) name it was started by.
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    exePath = programFolderOf(self);
}
