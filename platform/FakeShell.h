#pragma once

#include "Shell.h"

#include <QList>

// A shell for tests: it records what it was asked to open and opens nothing.
class FakeShell : public Shell
{
public:
    QList<QUrl> opened;
    bool refuse = false; // the desktop cannot open anything

protected:
    bool open(const QUrl &url) override
    {
        if (refuse)
            return false;
        opened.append(url);
        return true;
    }
};
