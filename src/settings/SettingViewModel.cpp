/*
 * Backs the settings screen. It keeps one AppSettings copy, loaded from the repository and written
 * straight back, and derives what the screen shows from it: the company summary, the identifier
 * example, the picture URLs and the output image size. Each edit copies the settings, changes one
 * member and passes the copy to setSettings, which saves before adopting it and notifies the view
 * either way. Pictures are encoded and written on a one-thread pool, after which their file names
 * are stored and their URLs renewed. The report template choice lives in a preference of its own,
 * matched against the template files by name.
 */
#include "settings/SettingViewModel.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/Preference.h"
#include "foundation/ui/FutureHelpers.h"
#include "foundation/wiring/AppContainer.h"
#include "report/record/ReportTemplates.h"

#include <QLoggingCategory>
#include <QThreadPool>
#include <QUrlQuery>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <cmath>

Q_LOGGING_CATEGORY(lcSettingScreen, "plumbrook.settings.screen")

namespace plumbrook {

namespace {

/** One writer for the logo and the signature, so two saves land in the order they were made. */
QThreadPool *appImageWriter()
{
    // Created once, on first use, and owned by the application object.
    static QThreadPool *pool = [] {
        auto *writer = new QThreadPool(QCoreApplication::instance());
        writer->setMaxThreadCount(1);
        return writer;
    }();
    return pool;
}

// Returns a reference into settings, so the caller can assign either picture's stored file name.
std::optional<QString> &storedName(AppSettings &settings, AppImage which)
{
    return which == AppImage::companyLogo ? settings.companyInfo.logoImagePath
                                          : settings.companyInfo.signatureImagePath;
}

// No name, or a name that is not a plain file name, gives no URL. With withVersion, each call
// appends a fresh upper-case UUID as the "v" query item, so two calls for the same file give
// different URLs.
std::optional<QUrl> displayUrl(const FileUtility &files, const std::optional<QString> &fileName, bool withVersion)
{
    if (!fileName || !FileUtility::isPlainFileName(*fileName))
        return std::nullopt;
    QUrl url = files.documentUrl(FileUtility::appImagesFolder, *fileName);
    if (withVersion) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("v"), QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper());
        url.setQuery(query);
    }
    return url;
}

} // namespace

// Lower-cases everything, then upper-cases the first character after each run of whitespace.
// "MODERN clean" gives "Modern Clean", while "my_report" gives "My_report", because an underscore
// does not start a word.
QString capitalizedWords(const QString &text)
{
    QString result = text.toLower();
    bool wordStart = true;
    for (QChar &character : result) {
        if (character.isSpace()) {
            wordStart = true;
        } else if (wordStart) {
            character = character.toUpper();
            wordStart = false;
        }
    }
    return result;
}

// With the words Issue, Issues and Identified this gives "1 Issue, 10 Issues, 10 Issues
// Identified".
QString identifierExampleOf(const IdentifierSetting &identifiers)
{
    return QStringLiteral("1 ") + identifiers.issue + QStringLiteral(", 10 ") + identifiers.issues + QStringLiteral(", 10 ")
           + identifiers.issues + QLatin1Char(' ') + identifiers.identified;
}

SettingViewModel::SettingViewModel(QObject *parent)
    : SettingViewModel(AppContainer::shared().settingsRepository(), KeyValueStore::standard(),
                       AppContainer::shared().fileUtility(), &reportTemplateBaseNames, parent)
{
}

SettingViewModel::SettingViewModel(std::shared_ptr<SettingRepository> repository, KeyValueStore &preferences,
                                   const FileUtility &files, TemplateLister templates, QObject *parent)
    : BaseViewModel(parent)
    , m_repository(std::move(repository))
    , m_files(files)
    , m_activeTemplateName(StorageKeys::reportTemplateName, QString::fromLatin1(defaultTemplateName), preferences)
{
    m_settings = m_repository->getAppSettings().value_or(AppSettings());
    // Stored back at once: a first start writes the defaults. Should that fail, what is shown is
    // still what readers use (the stored record, or the defaults when there is none).
    if (!m_repository->saveAppSettings(m_settings))
        qCWarning(lcSettingScreen) << "The settings could not be stored back";
    setCompanyDetails(makeCompanyDetailsSummary(m_settings));
    setIdentifierExample(identifierExampleOf(m_settings.identifiers));
    m_companyLogoUrl = displayUrl(m_files, m_settings.companyInfo.logoImagePath, false);
    m_signatureImagePath = displayUrl(m_files, m_settings.companyInfo.signatureImagePath, true);
    // Computed again now that m_companyLogoUrl is set, because the summary's "[Company Logo]" line
    // depends on it.
    setCompanyDetails(makeCompanyDetailsSummary(m_settings));
    m_outputImageSize = m_settings.report.imageSize;
    // An empty lister leaves the template list empty.
    setupReportTemplates(templates ? templates() : QStringList());
    // A restored backup replaces the stored settings under a screen that is still open.
    preferences.observeReplaced(this, [this] { reloadStored(); });
}

void SettingViewModel::reloadStored()
{
    m_settings = m_repository->getAppSettings().value_or(AppSettings());
    m_activeTemplateName.reload();
    // New "v" items: the restored pictures may carry the names of the ones shown.
    setImageUrl(AppImage::companyLogo, displayUrl(m_files, m_settings.companyInfo.logoImagePath, true));
    setImageUrl(AppImage::signature, displayUrl(m_files, m_settings.companyInfo.signatureImagePath, true));
    setCompanyDetails(makeCompanyDetailsSummary(m_settings));
    setIdentifierExample(identifierExampleOf(m_settings.identifiers));
    // Only a changed size is announced; the notifications below go out on every reload.
    if (m_outputImageSize != m_settings.report.imageSize) {
        m_outputImageSize = m_settings.report.imageSize;
        Q_EMIT outputImageSizeChanged();
    }
    // The folder is not listed again. The known base names are matched against the restored
    // template preference.
    setupReportTemplates(m_templateBaseNames);
    Q_EMIT selectedReportTemplateChanged();
    Q_EMIT settingsChanged();
}

SettingViewModel::~SettingViewModel() = default;

// Saving comes first: m_settings takes the new value only after the repository accepts it.
// Unchanged settings return true with no save and no notification.
bool SettingViewModel::setSettings(const AppSettings &settings)
{
    if (m_settings == settings)
        return true;
    if (!m_repository->saveAppSettings(settings)) {
        presentToast(unableToSaveSettingsMessage());
        // Told anyway: a control that already shows the choice goes back to the stored one.
        Q_EMIT settingsChanged();
        return false;
    }
    m_settings = settings;
    setCompanyDetails(makeCompanyDetailsSummary(m_settings));
    setIdentifierExample(identifierExampleOf(m_settings.identifiers));
    Q_EMIT settingsChanged();
    return true;
}

// One line for the company name and one for the auditor name, in that order, plus "[Company Logo]"
// while a logo URL is shown; none when there is nothing. Because it reads m_companyLogoUrl, it has
// to run after that URL is updated.
std::optional<QString> SettingViewModel::makeCompanyDetailsSummary(const AppSettings &settings) const
{
    QStringList lines;
    if (settings.companyInfo.companyName)
        lines.append(*settings.companyInfo.companyName);
    if (settings.companyInfo.auditorName)
        lines.append(*settings.companyInfo.auditorName);
    if (m_companyLogoUrl)
        lines.append(QStringLiteral("[Company Logo]"));
    if (lines.isEmpty())
        return std::nullopt;
    return lines.join(QLatin1Char('\n'));
}

// Notifies only on a real change. setIdentifierExample and setImageUrl follow the same rule.
void SettingViewModel::setCompanyDetails(std::optional<QString> summary)
{
    if (m_companyDetails == summary)
        return;
    m_companyDetails = std::move(summary);
    Q_EMIT companyDetailsChanged();
}

void SettingViewModel::setIdentifierExample(std::optional<QString> example)
{
    if (m_identifierExample == example)
        return;
    m_identifierExample = std::move(example);
    Q_EMIT identifierExampleChanged();
}

// m_outputImageSize follows the request only when setSettings succeeds; unchanged settings count
// as success.
void SettingViewModel::setOutputImageSize(qint64 size)
{
    AppSettings changed = m_settings;
    changed.report.imageSize = size;
    if (setSettings(changed))
        m_outputImageSize = size;
    // Told even when it stays: the control the user pressed shows the stored size again.
    Q_EMIT outputImageSizeChanged();
}

void SettingViewModel::setOutputImageSizeNumber(double size)
{
    // A number no size can be is not cast (that would be undefined); the control shows the stored size again.
    if (!std::isfinite(size) || size < 0 || size >= 9.0e18) {
        Q_EMIT outputImageSizeChanged();
        return;
    }
    // Truncates toward zero, so 1500.7 becomes 1500. The bound 9.0e18 lies below the largest
    // qint64 (about 9.22e18), so the cast stays in range.
    setOutputImageSize(static_cast<qint64>(size));
}

// Raw strings in the enumeration's order; setProjectGroupBy takes the same strings back.
QStringList SettingViewModel::projectGroupOptions()
{
    QStringList options;
    for (ProjectGroupBy value : allProjectGroupBy())
        options.append(rawValue(value));
    return options;
}

QStringList SettingViewModel::projectSortOptions()
{
    QStringList options;
    for (ProjectSoryBy value : allProjectSoryBy())
        options.append(rawValue(value));
    return options;
}

// A raw string that names no value is ignored without a message.
void SettingViewModel::setProjectGroupBy(const QString &raw)
{
    const std::optional<ProjectGroupBy> value = projectGroupByFromRaw(raw);
    if (!value)
        return;
    AppSettings changed = m_settings;
    changed.projectGroupBy = *value;
    setSettings(changed);
}

void SettingViewModel::setProjectSoryBy(const QString &raw)
{
    const std::optional<ProjectSoryBy> value = projectSoryByFromRaw(raw);
    if (!value)
        return;
    AppSettings changed = m_settings;
    changed.projectSoryBy = *value;
    setSettings(changed);
}

// An empty name is stored as absent, which drops its line from the company summary.
void SettingViewModel::saveCompanyName(const QString &text)
{
    AppSettings changed = m_settings;
    changed.companyInfo.companyName = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    setSettings(changed);
}

void SettingViewModel::saveAuditorName(const QString &text)
{
    AppSettings changed = m_settings;
    changed.companyInfo.auditorName = text.isEmpty() ? std::nullopt : std::optional<QString>(text);
    setSettings(changed);
}

// Empty text is ignored, so the identifier words are never cleared through here.
void SettingViewModel::saveWord(Word word, const QString &text)
{
    if (text.isEmpty())
        return;
    AppSettings changed = m_settings;
    IdentifierSetting &words = changed.identifiers;
    switch (word) {
    case Word::Issue:
        words.issue = text;
        break;
    case Word::Issues:
        words.issues = text;
        break;
    case Word::Identified:
        words.identified = text;
        break;
    case Word::AssignedToLabel:
        words.assignedToLabel = text;
        break;
    case Word::PreparedForLabel:
        words.preparedForLabel = text;
        break;
    }
    setSettings(changed);
}

// An empty pick with no failures, such as a cancelled picker, does nothing. When reading failed,
// the too-large message is shown as it is and any other failure as a generic message. Only the
// first picked image is used.
void SettingViewModel::saveCompanyLogo(const PickedImages &picked)
{
    if (picked.isEmpty()) {
        if (picked.failedCount() > 0)
            presentToast(picked.failureMessage() == images::photographTooLargeMessage() ? picked.failureMessage()
                                                                                        : unableToReadImageMessage());
        return;
    }
    saveImage(AppImage::companyLogo, picked.images().constFirst());
}

void SettingViewModel::saveSignature(const PickedImages &captured)
{
    // Unlike the logo, an empty capture gives no message.
    if (captured.isEmpty())
        return;
    saveImage(AppImage::signature, captured.images().constFirst());
}

// The file name for each kind never changes, so saving a second logo over the first leaves the
// settings equal, and setSettings returns true without storing. m_pendingWrites counts writes that
// have not finished yet. The result callback runs on this object. saved ends up true only when
// both the write and the stored name succeed, and imageWriteFinished reports it every time.
void SettingViewModel::saveImage(AppImage which, const QImage &image)
{
    const QString fileName = appimages::fileName(which);
    const QString path = m_files.documentPath(FileUtility::appImagesFolder, fileName);
    ++m_pendingWrites;
    QFuture<bool> written = QtConcurrent::run(appImageWriter(), [which, image, path] {
        return appimages::write(which, image, path);
    });
    whenFinished(written, this, [this, which, fileName](bool saved) {
        --m_pendingWrites;
        if (!saved) {
            presentToast(which == AppImage::companyLogo ? QStringLiteral("Unable to save logo")
                                                        : QStringLiteral("Unable to save signature"));
        } else {
            AppSettings changed = m_settings;
            storedName(changed, which) = fileName;
            saved = setSettings(changed);
        }
        if (saved) {
            // Cleared, then set again on a later turn with a new "v": a view keyed by the URL
            // sees a change even though the path is the same, and loads the new picture.
            setImageUrl(which, std::nullopt);
            QMetaObject::invokeMethod(
                this, [this, which, fileName] { refreshImageUrl(which, fileName); }, Qt::QueuedConnection);
        }
        Q_EMIT imageWriteFinished(saved);
    }, false);
}

// For the logo, the company summary is rebuilt as well, because its logo line follows
// m_companyLogoUrl. After the clear in saveImage, the summary does not change until this runs.
void SettingViewModel::refreshImageUrl(AppImage which, const QString &fileName)
{
    setImageUrl(which, displayUrl(m_files, fileName, true));
    if (which == AppImage::companyLogo)
        setCompanyDetails(makeCompanyDetailsSummary(m_settings));
}

void SettingViewModel::setImageUrl(AppImage which, std::optional<QUrl> url)
{
    if (which == AppImage::companyLogo) {
        if (m_companyLogoUrl == url)
            return;
        m_companyLogoUrl = std::move(url);
        Q_EMIT companyLogoUrlChanged();
    } else {
        if (m_signatureImagePath == url)
            return;
        m_signatureImagePath = std::move(url);
        Q_EMIT signatureImagePathChanged();
    }
}

// Only the stored name is cleared here. The URL and the summary change only when the save
// succeeds, so after a failed save the picture is still shown.
void SettingViewModel::removeCompanyLogo()
{
    AppSettings changed = m_settings;
    changed.companyInfo.logoImagePath.reset();
    if (!setSettings(changed))
        return;
    setImageUrl(AppImage::companyLogo, std::nullopt);
    setCompanyDetails(makeCompanyDetailsSummary(m_settings));
}

void SettingViewModel::removeSignature()
{
    AppSettings changed = m_settings;
    changed.companyInfo.signatureImagePath.reset();
    if (!setSettings(changed))
        return;
    setImageUrl(AppImage::signature, std::nullopt);
}

// Display names are the base names capitalized. The stored name is looked up exactly, then
// ignoring case. For example, stored "modern" with a file Modern.html finds that index, and
// applySelectedReportTemplate then stores "Modern". A stored name that matches no file keeps index
// -1 and is shown capitalized; with no stored name the display text is empty.
void SettingViewModel::setupReportTemplates(const QStringList &baseNames)
{
    m_templateBaseNames = baseNames;
    m_reportTemplates.clear();
    for (const QString &name : baseNames)
        m_reportTemplates.append(capitalizedWords(name));

    const std::optional<QString> active = m_activeTemplateName.value();
    int index = -1;
    if (active) {
        index = int(m_templateBaseNames.indexOf(*active));
        // A name stored in lower case for a template that is not: find it again.
        if (index < 0) {
            for (int i = 0; i < m_templateBaseNames.size() && index < 0; ++i) {
                if (m_templateBaseNames.at(i).compare(*active, Qt::CaseInsensitive) == 0)
                    index = i;
            }
        }
    }
    m_selectedTemplateIndex = index;
    m_selectedReportTemplate = index >= 0 ? m_reportTemplates.at(index) : active ? capitalizedWords(*active) : QString();
    applySelectedReportTemplate();
}

// An out-of-range or unchanged index does nothing. The previous index and text are kept so that a
// failed store can restore them.
void SettingViewModel::setSelectedReportTemplateIndex(int index)
{
    if (index < 0 || index >= m_reportTemplates.size() || index == m_selectedTemplateIndex)
        return;
    const int previousIndex = m_selectedTemplateIndex;
    const QString previous = m_selectedReportTemplate;
    m_selectedTemplateIndex = index;
    m_selectedReportTemplate = m_reportTemplates.at(index);
    if (!applySelectedReportTemplate()) {
        m_selectedTemplateIndex = previousIndex;
        m_selectedReportTemplate = previous;
        presentToast(unableToSaveSettingsMessage());
    }
    // Told even when it stays: the picker goes back to the stored template.
    Q_EMIT selectedReportTemplateChanged();
}

// Three cases. A matched index stores that file's base name. An empty display text clears the
// preference. An unmatched stored name is written back unchanged. If none of these applies,
// nothing is written and the result is true.
bool SettingViewModel::applySelectedReportTemplate()
{
    // The file's own base name is stored, so the report finds it whatever its case.
    bool stored = true;
    if (m_selectedTemplateIndex >= 0) {
        stored = m_activeTemplateName.set(m_templateBaseNames.at(m_selectedTemplateIndex));
    } else if (m_selectedReportTemplate.isEmpty()) {
        stored = m_activeTemplateName.set(std::nullopt);
    } else if (m_activeTemplateName.value()) {
        // A name that matches no template is kept as it was stored.
        stored = m_activeTemplateName.set(m_activeTemplateName.value());
    }
    if (!stored)
        qCWarning(lcSettingScreen) << "The report template could not be stored";
    qCDebug(lcSettingScreen) << "Report template" << m_activeTemplateName.value().value_or(QString());
    return stored;
}

} // namespace plumbrook
