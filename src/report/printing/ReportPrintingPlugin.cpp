/*
 * Provides the plugin's print jobs and footer stamping. Each job owns one ReportPrinter and
 * forwards load and print to it, with the caller's callbacks connected to the printer's signals.
 * withPageFooters hands a printed PDF to stampPageFooters.
 */
#include "ReportPrintingPlugin.h"

#include "report/printing/ReportFooters.h"
#include "report/printing/ReportPrinter.h"

namespace plumbrook {

namespace {

class PrinterJob final : public ReportPrintJob
{
public:
    PrinterJob(const QStringList &readableFolders, ReportPrinting::Printed printed, ReportPrinting::Failed failed)
        : m_printer(readableFolders)
    {
        // The printer is the context object, so both callbacks are disconnected when the job, and
        // with it the printer, is destroyed.
        QObject::connect(&m_printer, &ReportPrinter::printed, &m_printer, std::move(printed));
        QObject::connect(&m_printer, &ReportPrinter::failed, &m_printer, std::move(failed));
    }

    void load(const QString &templateName) override { m_printer.load(templateName); }
    void print(const ReportDataModel &data) override { m_printer.print(data); }

private:
    ReportPrinter m_printer;
};

} // namespace

std::unique_ptr<ReportPrintJob> ReportPrintingPlugin::newJob(const QStringList &readableFolders, Printed printed,
                                                            Failed failed)
{
    return std::make_unique<PrinterJob>(readableFolders, std::move(printed), std::move(failed));
}

std::optional<QByteArray> ReportPrintingPlugin::withPageFooters(const QByteArray &pdf) const
{
    return report::stampPageFooters(pdf);
}

} // namespace plumbrook
