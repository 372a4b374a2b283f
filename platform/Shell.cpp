/*
 * Checks files and addresses before handing them to the desktop, and looks up file icons. openFile
 * and openAddress validate their input, then call the virtual open, which DesktopShell forwards to
 * QDesktopServices; on failure both write a message into *error, which must not be null.
 */
#include "Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>
#include <QPixmap>

namespace {

class DesktopShell : public Shell
{
protected:
    bool open(const QUrl &url) override { return QDesktopServices::openUrl(url); }
};

// A sheet with a folded corner, for files whose type the icon theme does not know.
QIcon plainFileIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 100), 1.5));
    p.setBrush(Qt::white);
    // The top-right corner is cut from (20,3) to (26,9); the two lines then draw the fold.
    const QPointF sheet[] = {{7, 3}, {20, 3}, {26, 9}, {26, 29}, {7, 29}};
    p.drawPolygon(sheet, 5);
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
    return QIcon(pixmap);
}

} // namespace

bool Shell::openFile(const QString &path, QString *error)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists()) {
        *error = QStringLiteral("The file %1 does not exist.").arg(path);
        return false;
    }
    // The absolute path keeps the file URL independent of the current folder.
    if (!open(QUrl::fromLocalFile(file.absoluteFilePath()))) {
        *error = QStringLiteral("No program could open %1.").arg(path);
        return false;
    }
    return true;
}

bool Shell::openAddress(const QUrl &url, QString *error)
{
    // The scheme is lower-cased so that HTTPS: passes; file: and any other scheme are refused.
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
                           scheme != QLatin1String("mailto"))) {
        *error = QStringLiteral("%1 is not a web or mail address.").arg(url.toString());
        return false;
    }
    if (!open(url)) {
        *error = QStringLiteral("No program could open %1.").arg(url.toString());
        return false;
    }
    return true;
}

QIcon Shell::fileIcon(const QString &path)
{
    // MatchExtension judges by name alone, so the file need not exist or be read.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    // The specific icon is tried first, then the generic one for the type's family.
    for (const QString &name : {type.iconName(), type.genericIconName()}) {
        if (QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    static const QIcon fallback = plainFileIcon();
    return fallback;
}

std::unique_ptr<Shell> createShell()
{
    return std::make_unique<DesktopShell>();
}
