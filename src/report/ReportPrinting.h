#pragma once

#include "report/record/ReportDataModel.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace plumbrook {

/**
 * One print of a prepared report record through an HTML template in a hidden web page: load()
 * the template early, then print() the record once; exactly one of the job's printed or failed
 * callbacks follows, on the UI thread, failed possibly already during the load. UI thread only.
 */
class ReportPrintJob
{
public:
    virtual ~ReportPrintJob() = default;
    /** Starts loading the template `templateName` (a base name in the report's resource folder). */
    virtual void load(const QString &templateName) = 0;
    /** Prints `data` once the template has loaded (at once when it has). */
    virtual void print(const ReportDataModel &data) = 0;
};

/**
 * Printing reports to PDF: the web engine and the PDF stamping, kept in a plugin of their own
 * (plumbrook_report_printing) that is loaded when the first report is made, not at start.
 */
class ReportPrinting
{
public:
    using Printed = std::function<void(const QByteArray &pdf)>;
    using Failed = std::function<void(const QString &message)>;

    virtual ~ReportPrinting() = default;
    /** A print job whose page may read `readableFolders` besides the templates' folder. */
    virtual std::unique_ptr<ReportPrintJob> newJob(const QStringList &readableFolders, Printed printed, Failed failed) = 0;
    /** The printed PDF with its page footers stamped; none when it is not a PDF. Thread-safe. */
    virtual std::optional<QByteArray> withPageFooters(const QByteArray &pdf) const = 0;

    /** The plugin's printing, loaded on first use; null (logged) when it cannot be loaded. Thread-safe. */
    static ReportPrinting *load();
};

} // namespace plumbrook

#define PLUMBROOK_REPORT_PRINTING_IID "org.plumbrook.ReportPrinting/1"
Q_DECLARE_INTERFACE(plumbrook::ReportPrinting, PLUMBROOK_REPORT_PRINTING_IID)
