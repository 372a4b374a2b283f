#include "Guarded.h"

#include "CoreLog.h"
#include "Errors.h"
#include "Failure.h"
#include "TpDB.h"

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
    // The engine's or the library's own words go to the log; the person is told in theirs.
    qCWarning(lcCore, "%s", error.what());
    if (!installedReport())
        return;
    installedReport()(dynamic_cast<const EDatabaseError *>(&error)
                          ? Failure::message(pDB ? pDB->base : QString(), error)
                          : QString::fromUtf8(error.what()));
}
