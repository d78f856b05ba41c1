/*
 * Defines the logging category named limnery for this library's messages.
 */
#include "Logging_p.h"

Q_LOGGING_CATEGORY(lcLimnery, "limnery")
