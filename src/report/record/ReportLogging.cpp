/*
 * Defines the report logging category, named "plumbrook.report".
 */
#include "report/record/ReportLogging.h"

namespace plumbrook {

Q_LOGGING_CATEGORY(lcReport, "plumbrook.report")

} // namespace plumbrook
