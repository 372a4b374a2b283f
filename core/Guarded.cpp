#include "Guarded.h"

#include "CoreLog.h"
#include "Errors.h"

namespace {

std::function<void(const QString &)> &installedReport()
{
    static std::function<void(const QString &)> report;
    return report;
}

} // namespace

void setErrorReport(std::function<void(const QString &message)> report)
{
    installedReport() = std::move(report);
}

void reportError(const std::exception &error)
{
    if (dynamic_cast<const EAbort *>(&error))
        return;
    const QString message = QString::fromUtf8(error.what());
    if (installedReport())
        installedReport()(message);
    else
        qCWarning(lcCore, "%s", qPrintable(message));
}
