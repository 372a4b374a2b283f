/*
 * Defines the logging category under which the store's diagnostics are written.
 */
#include "StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "tackly.store")
