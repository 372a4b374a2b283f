// Build-time tool: makes the delivered database file from the SQL scripts.
//   tackly_mkdb TARGET SCRIPT...
// TARGET is replaced: the build makes it in its own tree, never in a person's program folder.
#include "DbBuilder.h"

#include <QStringList>
#include <cstdio>

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: tackly_mkdb TARGET SCRIPT...\n");
        return 2;
    }
    const QString target = args.takeFirst();
    QString error;
    if (!buildDatabase(target, args, &error)) {
        std::fprintf(stderr, "tackly_mkdb: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
