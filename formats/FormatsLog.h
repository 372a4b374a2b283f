#pragma once

#include <QLoggingCategory>

// Diagnostics of formats/, under the name tackly.formats for QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcFormats)
