/*
 * Prints a report record to PDF in a hidden web page. ReportPrinter loads an HTML template,
 * injects the record through the template's populateIssuesList, waits for the page's pictures,
 * lets it settle, then prints A4 and emits printed or failed at most once. Its stage field orders
 * these steps: load and print(data) may come in either order, and injection runs once the page has
 * loaded and a record is set. A single-shot deadline timer is reconnected with each stage's own
 * time-out, while ReportRequestFilter and ReportPage confine the page to its template and the
 * readable folders.
 */
#include "report/printing/ReportPrinter.h"

#include "report/record/ReportLogging.h"
#include "report/record/ReportTemplates.h"

#include <QDir>
#include <QFileInfo>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRegularExpression>
#include <QUuid>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include <nlohmann/json.hpp>

#include <cmath>

namespace plumbrook {

namespace {

// Margins of the printable rectangle on the paper, in points.
constexpr double marginSide = 32.0;
// The bottom margin is three times the sides, leaving a blank strip for the footer stamped later
// 20 points above the paper's edge.
constexpr double marginBottom = 96.0;

// The trailing slash makes prefix tests match whole folder names, so "/tmp/rep/" does not prefix
// "/tmp/report/x"; a folder that does not exist resolves to empty.
QString canonicalFolder(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QString() : canonical + QLatin1Char('/');
}

} // namespace

/** Refuses every request but files inside the readable folders. Runs on Chromium's IO thread. */
class ReportRequestFilter : public QWebEngineUrlRequestInterceptor
{
public:
    // Folders that cannot be resolved are dropped, so they allow nothing.
    explicit ReportRequestFilter(QStringList folders)
    {
        for (const QString &folder : folders) {
            const QString canonical = canonicalFolder(folder);
            if (!canonical.isEmpty())
                m_folders.append(canonical);
        }
    }

    bool allows(const QUrl &url) const
    {
        // Anything but a local file, such as http or data URLs, is refused.
        if (!url.isLocalFile())
            return false;
        // Resolved through links: a link inside a folder cannot lead out of it.
        const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
        // A file that does not exist has no canonical path and is refused.
        if (path.isEmpty())
            return false;
        for (const QString &folder : m_folders) {
            if (path.startsWith(folder))
                return true;
        }
        return false;
    }

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (allows(info.requestUrl()))
            return;
        qCWarning(lcReport) << "Report page request refused:" << info.requestUrl().toString(QUrl::RemoveQuery);
        info.block(true);
    }

private:
    QStringList m_folders;
};

/** The hidden report page: reports the pictures' token and never leaves its template. */
class ReportPage : public QWebEnginePage
{
public:
    ReportPage(QWebEngineProfile *profile, QObject *parent)
        : QWebEnginePage(profile, parent)
    {
    }

    // token is the console text that signals all pictures are loaded; templateUrl is the one page
    // the main frame may show.
    QString token;
    QUrl templateUrl;
    std::function<void()> onToken;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int line,
                                  const QString &source) override
    {
        // The token message is consumed rather than logged; any other message is logged only at
        // error level.
        if (!token.isEmpty() && message == token) {
            if (onToken)
                onToken();
            return;
        }
        if (level == ErrorMessageLevel)
            qCWarning(lcReport).noquote() << "Report page:" << message << source << line;
    }

    bool acceptNavigationRequest(const QUrl &url, NavigationType, bool isMainFrame) override
    {
        // Only the template itself in the main frame is allowed; subframes and followed links are
        // refused.
        if (isMainFrame && url == templateUrl)
            return true;
        qCWarning(lcReport) << "Report page navigation refused:" << url.toString(QUrl::RemoveQuery);
        return false;
    }

    // Returning null denies every new window or tab the page asks for.
    QWebEnginePage *createWindow(WebWindowType) override { return nullptr; }
};

ReportPrinter::ReportPrinter(QStringList readableFolders, QObject *parent)
    : QObject(parent)
{
    // The resource folder comes first so the template and the files beside it can always be read.
    readableFolders.prepend(reportResourceFolder());
    m_filter = std::make_unique<ReportRequestFilter>(readableFolders);
    // Off the record: nothing of the page is kept on disk.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    // The profile does not take ownership of the interceptor; m_filter keeps it, which fixes the
    // destruction order below.
    m_profile->setUrlRequestInterceptor(m_filter.get());

    m_page = new ReportPage(m_profile, this);
    QWebEngineSettings *settings = m_page->settings();
    // File pages may reach other files, which the filter then checks, but never remote URLs;
    // images load and backgrounds print so the PDF matches the page.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadImages, true);
    settings->setAttribute(QWebEngineSettings::PrintElementBackgrounds, true);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);

    connect(m_page, &QWebEnginePage::loadFinished, this, &ReportPrinter::onLoadFinished);
    // One timer serves every stage; each stage disconnects the previous time-out handler before
    // connecting its own.
    m_deadline.setSingleShot(true);
}

// Explicit deletion is needed because QObject children are otherwise deleted by ~QObject, which
// runs after the member m_filter has been destroyed.
ReportPrinter::~ReportPrinter()
{
    // The page must go before its profile, and both before the filter they use.
    delete m_page;
    m_page = nullptr;
    delete m_profile;
    m_profile = nullptr;
}

QWebEnginePage *ReportPrinter::page() const
{
    return m_page;
}

QString ReportPrinter::templatePath(const QString &templateName)
{
    return reportTemplatePath(templateName);
}

// The record travels as a JSON string literal and is parsed in the page, so its contents are never
// read as script. A non-finite or non-positive scale, for example NaN or 0, becomes 1, and the
// script's last expression returns "ok" or a reason for inject to read.
QString ReportPrinter::injectionScript(const QByteArray &json, double pictureScale)
{
    // ensure_ascii: the literal is plain ASCII, so no character of the record can end it early.
    const std::string literal = nlohmann::json(json.toStdString()).dump(-1, ' ', true);
    const double scale = std::isfinite(pictureScale) && pictureScale > 0 ? pictureScale : 1.0;
    return QStringLiteral("var plumbrookReport = JSON.parse(%1);\n"
                          "var plumbrookPictureScale = %2;\n"
                          "(function () {\n"
                          "  if (typeof populateIssuesList !== 'function') return 'missing populateIssuesList';\n"
                          "  try { populateIssuesList(plumbrookReport); return 'ok'; }\n"
                          "  catch (e) { return 'error: ' + e; }\n"
                          "})();")
        .arg(QString::fromStdString(literal), QString::number(scale, 'g', 6));
}

// Counting both load and error means a broken picture cannot stall printing. Pictures already
// complete count at once, with none the token posts immediately, and posted keeps it to one
// message.
QString ReportPrinter::pictureWaitScript(const QString &token)
{
    const std::string literal = nlohmann::json(token.toStdString()).dump();
    return QStringLiteral("(function () {\n"
                          "  var pictures = document.getElementsByTagName('img');\n"
                          "  var total = pictures.length, loaded = 0, posted = false;\n"
                          "  function check() { if (!posted && loaded === total) { posted = true; console.info(%1); } }\n"
                          "  function count() { loaded += 1; check(); }\n"
                          "  for (var i = 0; i < total; ++i) {\n"
                          "    var picture = pictures[i];\n"
                          "    if (picture.complete) { count(); continue; }\n"
                          "    picture.addEventListener('load', count, { once: true });\n"
                          "    picture.addEventListener('error', count, { once: true });\n"
                          "  }\n"
                          "  if (total === 0) check();\n"
                          "})();")
        .arg(QString::fromStdString(literal));
}

// Convenience for callers with both at hand; each half keeps its own guards.
void ReportPrinter::print(const ReportDataModel &data, const QString &templateName)
{
    load(templateName);
    print(data);
}

void ReportPrinter::load(const QString &templateName)
{
    // Only the first load counts; a later call, even after a failure, does nothing.
    if (m_stage != Stage::Idle)
        return;
    const QString path = templatePath(templateName);
    // The failure here is emitted before load returns, so the failed signal reaches the caller
    // synchronously.
    if (path.isEmpty()) {
        fail(QStringLiteral("Report template not found"),
             QStringLiteral("HTML file not found: %1").arg(templateName));
        return;
    }
    // A fresh random token for each load, so ordinary console output from the template is never
    // taken for the pictures signal.
    m_token = QStringLiteral("plumbrook-pictures-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_page->token = m_token;
    m_page->templateUrl = QUrl::fromLocalFile(path);
    m_page->onToken = [this] { onPicturesLoaded(); };

    m_stage = Stage::Loading;
    disconnect(&m_deadline, nullptr, this, nullptr);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("Unable to create the report"), QStringLiteral("The report template did not load in time"));
    });
    m_deadline.start(m_timing.load);
    m_page->load(m_page->templateUrl);
}

void ReportPrinter::print(const ReportDataModel &data)
{
    // The first record wins; after Done nothing more is accepted.
    if (m_data || m_stage == Stage::Done)
        return;
    m_data = data;
    // Before the load finishes the record just waits, and onLoadFinished injects it.
    if (m_stage == Stage::Loaded)
        inject();
}

void ReportPrinter::onLoadFinished(bool ok)
{
    // The record goes in once per load: a later navigation is refused, but be sure.
    if (m_stage != Stage::Loading)
        return;
    if (!ok) {
        fail(QStringLiteral("Report template could not be loaded"), QStringLiteral("The report template failed to load"));
        return;
    }
    m_stage = Stage::Loaded;
    m_deadline.stop();
    if (m_data)
        inject();
}

void ReportPrinter::inject()
{
    m_stage = Stage::Injecting;
    QPointer<ReportPrinter> self(this);
    // The picture scale is taken from the record itself.
    m_page->runJavaScript(injectionScript(report::encode(*m_data), m_data->pictureScale), QWebEngineScript::MainWorld,
                          [self](const QVariant &result) {
                              // The result may arrive after this printer is gone or after a
                              // failure has ended it; both cases are ignored.
                              if (!self || self->m_stage != Stage::Injecting)
                                  return;
                              const QString outcome = result.toString();
                              // Any value other than the string "ok", including no result at all,
                              // fails the job with that text.
                              if (outcome != QLatin1String("ok")) {
                                  self->fail(QStringLiteral("Report template could not show the report"),
                                             QStringLiteral("Error injecting Project Data: ") + outcome);
                                  return;
                              }
                              qCDebug(lcReport) << "Project data injected to report)";
                              self->m_stage = Stage::WaitingForPictures;
                              disconnect(&self->m_deadline, nullptr, self, nullptr);
                              // If the token never comes, the time-out prints anyway rather than
                              // failing.
                              connect(&self->m_deadline, &QTimer::timeout, self, [self] {
                                  qCWarning(lcReport) << "Report pictures still loading after the time-out; printing anyway";
                                  self->onPicturesLoaded();
                              });
                              self->m_deadline.start(self->m_timing.pictures);
                              self->m_page->runJavaScript(pictureWaitScript(self->m_token), QWebEngineScript::MainWorld);
                          });
}

void ReportPrinter::onPicturesLoaded()
{
    // Reached from either the token or the pictures time-out; the stage test lets only the first
    // of the two through.
    if (m_stage != Stage::WaitingForPictures)
        return;
    qCDebug(lcReport) << "All image loading complete";
    m_stage = Stage::Settling;
    m_deadline.stop();
    QTimer::singleShot(m_timing.settle, this, &ReportPrinter::startPrinting);
}

void ReportPrinter::startPrinting()
{
    if (m_stage != Stage::Settling)
        return;
    m_stage = Stage::Printing;
    disconnect(&m_deadline, nullptr, this, nullptr);
    connect(&m_deadline, &QTimer::timeout, this, [this] {
        fail(QStringLiteral("Unable to print the report"), QStringLiteral("Printing did not finish in time"));
    });
    m_deadline.start(m_timing.print);
    // A4 portrait, with margins in points: 32 on three sides and 96 at the bottom.
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(marginSide, marginSide, marginSide, marginBottom), QPageLayout::Point);
    QPointer<ReportPrinter> self(this);
    m_page->printToPdf(
        [self](const QByteArray &pdf) {
            if (!self || self->m_stage != Stage::Printing)
                return;
            // An empty result means the engine produced nothing, and fails the job.
            if (pdf.isEmpty()) {
                self->fail(QStringLiteral("Unable to print the report"), QStringLiteral("Printing gave no data"));
                return;
            }
            self->finish(pdf);
        },
        layout);
}

void ReportPrinter::fail(const QString &message, const QString &diagnostic)
{
    // Once Done, later failures and time-outs emit nothing, so failed is emitted at most once and
    // never after printed.
    if (m_stage == Stage::Done)
        return;
    m_stage = Stage::Done;
    m_deadline.stop();
    qCWarning(lcReport).noquote() << diagnostic;
    Q_EMIT failed(message);
}

void ReportPrinter::finish(const QByteArray &pdf)
{
    // Only called from the print callback while Printing, so the stage check there makes printed
    // the sole outcome.
    m_stage = Stage::Done;
    m_deadline.stop();
    Q_EMIT printed(pdf);
}

} // namespace plumbrook
