/*
 * Defines lcNotes, the logging category that the notes' warnings use.
 */
#include "NotesLog.h"

Q_LOGGING_CATEGORY(lcNotes, "tackly.notes")
