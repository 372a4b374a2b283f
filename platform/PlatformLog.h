#pragma once

#include <QLoggingCategory>

// Diagnostics of platform/, under the name tackly.platform for QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)
