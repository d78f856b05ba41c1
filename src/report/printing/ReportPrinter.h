#pragma once

#include "report/record/ReportDataModel.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <chrono>
#include <memory>

class QWebEngineProfile;
class QWebEnginePage;

namespace plumbrook {

class ReportRequestFilter;
class ReportPage;

/**
 * Turns a prepared report record into PDF data through an HTML template in a hidden web page:
 * loads the template from the resource folder, hands the page the record as JSON, waits for its
 * pictures (or a time-out), waits a moment more, and prints A4 portrait. The page may read only
 * the resource folder and the temporary folder; every other request is refused.
 *
 * One print per object: load() the template (early, while the pictures are still being made),
 * then print() the record once; exactly one of printed() or failed() follows, failed() possibly
 * already during the load.
 * UI thread only.
 */
class ReportPrinter : public QObject
{
    Q_OBJECT

public:
    struct Timing
    {
        std::chrono::milliseconds load{30000};
        /** How long the pictures may take before the page is printed anyway. */
        std::chrono::milliseconds pictures{20000};
        /** Between the pictures' report and printing, for the last layout to settle. */
        std::chrono::milliseconds settle{100};
        std::chrono::milliseconds print{60000};
    };

    /** `readableFolders` are the only folders the page may load from (besides the template's). */
    explicit ReportPrinter(QStringList readableFolders, QObject *parent = nullptr);
    ~ReportPrinter() override;

    void setTiming(const Timing &timing) { m_timing = timing; }

    /** Starts loading the template `templateName` (a base name in the resource folder). */
    void load(const QString &templateName);
    /** Prints `data` once the template has loaded (at once when it has). */
    void print(const ReportDataModel &data);
    /** Both at once. */
    void print(const ReportDataModel &data, const QString &templateName);

    /** The template file for a name, or empty when there is none (a name with a path is none). */
    static QString templatePath(const QString &templateName);

    /**
     * The script that hands the record to the page: the JSON travels as a string literal. The
     * pictures' pixels a point go beside it, in `plumbrookPictureScale`.
     */
    static QString injectionScript(const QByteArray &json, double pictureScale = 1.0);

    /** The script that reports, through `token`, when every picture of the page has loaded or failed. */
    static QString pictureWaitScript(const QString &token);

    /** The page, for tests and the speed harness. */
    QWebEnginePage *page() const;

Q_SIGNALS:
    /** The page as Chromium printed it: A4 pages, no footers yet. */
    void printed(const QByteArray &pdf);
    /** Printing could not be done; `message` is for the user. */
    void failed(const QString &message);

private:
    enum class Stage { Idle, Loading, Loaded, Injecting, WaitingForPictures, Settling, Printing, Done };

    void onLoadFinished(bool ok);
    void inject();
    void onPicturesLoaded();
    void startPrinting();
    void fail(const QString &message, const QString &diagnostic);
    void finish(const QByteArray &pdf);

    Stage m_stage = Stage::Idle;
    Timing m_timing;
    std::optional<ReportDataModel> m_data;
    QString m_token;
    QTimer m_deadline;
    std::unique_ptr<ReportRequestFilter> m_filter;
    QWebEngineProfile *m_profile = nullptr;
    ReportPage *m_page = nullptr;
};

} // namespace plumbrook
