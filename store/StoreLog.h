#pragma once

#include <QLoggingCategory>

// Diagnostics of store/, under the name tackly.store for QT_LOGGING_RULES.
Q_DECLARE_LOGGING_CATEGORY(lcStore)
