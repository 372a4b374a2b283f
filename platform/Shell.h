#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>
#include <memory>

// Hands files and addresses to the programs the desktop chooses for them. Only an existing local
// file is ever handed over, as a file URL; no command line is built from a path.
class Shell
{
public:
    virtual ~Shell() = default;

    // Opens a local file; false with *error when it does not exist or the desktop cannot open it.
    bool openFile(const QString &path, QString *error);
    // Opens a web or mail address (http, https, mailto); other schemes are refused.
    bool openAddress(const QUrl &url, QString *error);

    // The icon the desktop shows for files like path: by their type from the icon theme, else a
    // plain file icon of our own.
    static QIcon fileIcon(const QString &path);

protected:
    // Hands the checked URL to the desktop; false when it refused.
    virtual bool open(const QUrl &url) = 0;
};

// The desktop's own programs, through QDesktopServices.
std::unique_ptr<Shell> createShell();
