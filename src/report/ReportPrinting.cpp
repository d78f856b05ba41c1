/*
 * Loads the printing plugin on the first call and caches the pointer, null included.
 */
#include "report/ReportPrinting.h"

#include "platform/plugins/Plugins.h"

namespace plumbrook {

ReportPrinting *ReportPrinting::load()
{
    static ReportPrinting *const printing = plugins::load<ReportPrinting>(QStringLiteral("plumbrook_report_printing"));
    return printing;
}

} // namespace plumbrook
