// Build-time tool: makes the delivered database file from the SQL scripts.
//   tackly_mkdb [--if-absent] TARGET SCRIPT...
// With --if-absent an existing TARGET (a user's notes) is left alone.
#include "DbBuilder.h"

#include <QFile>
#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    const bool ifAbsent = args.removeAll(QStringLiteral("--if-absent")) > 0;
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tackly_mkdb [--if-absent] TARGET SCRIPT...\n");
        return 2;
    }
    const QString target = args.takeFirst();
    if (ifAbsent && QFile::exists(target))
        return 0;
    QString error;
    if (!buildDatabase(target, args, &error)) {
        std::fprintf(stderr, "tackly_mkdb: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
