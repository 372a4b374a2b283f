#pragma once

#include <QLoggingCategory>

// Diagnostics of core/, under the name tackly.core for QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcCore)
