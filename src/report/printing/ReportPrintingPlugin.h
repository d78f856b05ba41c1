#pragma once

#include "report/ReportPrinting.h"

#include <QObject>

namespace plumbrook {

/** The report printing plugin's root object: print jobs over ReportPrinter, footers by qpdf. */
class ReportPrintingPlugin : public QObject, public ReportPrinting
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID PLUMBROOK_REPORT_PRINTING_IID)
    Q_INTERFACES(plumbrook::ReportPrinting)

public:
    std::unique_ptr<ReportPrintJob> newJob(const QStringList &readableFolders, Printed printed, Failed failed) override;
    std::optional<QByteArray> withPageFooters(const QByteArray &pdf) const override;
};

} // namespace plumbrook
