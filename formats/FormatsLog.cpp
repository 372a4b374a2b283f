/*
 * Defines the formats logging category that the header declares.
 */
#include "FormatsLog.h"

Q_LOGGING_CATEGORY(lcFormats, "tackly.formats")
