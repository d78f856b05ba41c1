#pragma once

#include "foundation/settings/AppSettings.h"
#include "foundation/settings/UserDefaultField.h"
#include "foundation/ui/BaseViewModel.h"
#include "photos/PickedImages.h"
#include "settings/AppImages.h"

#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace plumbrook {

class FileUtility;

class SettingRepository;

/** "Modern" from "modern": each word's first letter upper case, the rest lower case. */
QString capitalizedWords(const QString &text);

/**
 * The settings being edited, behind the settings screen and its company details and issue
 * identifiers pages (one object shared by the three). Every change is stored at once under
 * "app_settings"; the report template's name under "report_template_name".
 *
 * The logo and the signature are encoded and written off the UI thread, one write at a time,
 * atomically; the record and the display URL change only once the file is in place.
 *
 * A change that cannot be stored is not taken: a toast says so, and the screens go on showing
 * what is stored. UI thread only.
 */
// Base named in full: the QML type registrar resolves another module's class only by its full name.
class SettingViewModel : public plumbrook::BaseViewModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString companyDetails READ companyDetailsText NOTIFY companyDetailsChanged)
    Q_PROPERTY(bool hasCompanyDetails READ hasCompanyDetails NOTIFY companyDetailsChanged)
    Q_PROPERTY(QString identifierExample READ identifierExampleText NOTIFY identifierExampleChanged)
    Q_PROPERTY(QUrl companyLogoUrl READ companyLogoUrlValue NOTIFY companyLogoUrlChanged)
    Q_PROPERTY(QUrl signatureImagePath READ signatureImagePathValue NOTIFY signatureImagePathChanged)
    // A number to QML (whose linter has no 64-bit integer type): exact up to 2^53, far beyond any picture size.
    Q_PROPERTY(double outputImageSize READ outputImageSizeNumber WRITE setOutputImageSizeNumber NOTIFY
                   outputImageSizeChanged)
    Q_PROPERTY(QString selectedReportTemplate READ selectedReportTemplate NOTIFY selectedReportTemplateChanged)
    Q_PROPERTY(int selectedReportTemplateIndex READ selectedReportTemplateIndex WRITE setSelectedReportTemplateIndex
                   NOTIFY selectedReportTemplateChanged)
    Q_PROPERTY(QStringList reportTemplates READ reportTemplates CONSTANT)
    Q_PROPERTY(QStringList projectGroupOptions READ projectGroupOptions CONSTANT)
    Q_PROPERTY(QStringList projectSortOptions READ projectSortOptions CONSTANT)
    Q_PROPERTY(QString projectGroupBy READ projectGroupBy WRITE setProjectGroupBy NOTIFY settingsChanged)
    Q_PROPERTY(QString projectSoryBy READ projectSoryBy WRITE setProjectSoryBy NOTIFY settingsChanged)
    Q_PROPERTY(int projectGroupIndex READ projectGroupIndex NOTIFY settingsChanged)
    Q_PROPERTY(int projectSortIndex READ projectSortIndex NOTIFY settingsChanged)
    Q_PROPERTY(QString companyName READ companyName NOTIFY settingsChanged)
    Q_PROPERTY(bool hasCompanyName READ hasCompanyName NOTIFY settingsChanged)
    Q_PROPERTY(QString auditorName READ auditorName NOTIFY settingsChanged)
    Q_PROPERTY(bool hasAuditorName READ hasAuditorName NOTIFY settingsChanged)
    Q_PROPERTY(QString issueWord READ issueWord NOTIFY settingsChanged)
    Q_PROPERTY(QString issuesWord READ issuesWord NOTIFY settingsChanged)
    Q_PROPERTY(QString identifiedWord READ identifiedWord NOTIFY settingsChanged)
    Q_PROPERTY(QString assignedToLabel READ assignedToLabel NOTIFY settingsChanged)
    Q_PROPERTY(QString preparedForLabel READ preparedForLabel NOTIFY settingsChanged)

public:
    /** The words of the report a text dialog edits. */
    enum class Word { Issue, Issues, Identified, AssignedToLabel, PreparedForLabel };
    Q_ENUM(Word)

    /** Lists the base names of the report templates, in the order the folder gives them. */
    using TemplateLister = std::function<QStringList()>;

    /** Toasts of this screen. */
    static QString unableToSaveSettingsMessage() { return QStringLiteral("Unable to save settings"); }
    static QString unableToReadImageMessage() { return QStringLiteral("Unable to read image"); }

    /** Over the container's "settingsRepository", the standard key-value store and the shipped templates. */
    explicit SettingViewModel(QObject *parent = nullptr);
    SettingViewModel(std::shared_ptr<SettingRepository> repository, KeyValueStore &preferences,
                     const FileUtility &files, TemplateLister templates, QObject *parent = nullptr);
    ~SettingViewModel() override;

    const AppSettings &settings() const { return m_settings; }
    /** Replaces the record and stores it at once; false (and a toast) when it could not be stored. */
    bool setSettings(const AppSettings &settings);

    const std::optional<QString> &companyDetails() const { return m_companyDetails; }
    QString companyDetailsText() const { return m_companyDetails.value_or(QString()); }
    bool hasCompanyDetails() const { return m_companyDetails.has_value(); }
    const std::optional<QString> &identifierExample() const { return m_identifierExample; }
    QString identifierExampleText() const { return m_identifierExample.value_or(QString()); }
    const std::optional<QUrl> &companyLogoUrl() const { return m_companyLogoUrl; }
    QUrl companyLogoUrlValue() const { return m_companyLogoUrl.value_or(QUrl()); }
    const std::optional<QUrl> &signatureImagePath() const { return m_signatureImagePath; }
    QUrl signatureImagePathValue() const { return m_signatureImagePath.value_or(QUrl()); }

    qint64 outputImageSize() const { return m_outputImageSize; }
    void setOutputImageSize(qint64 size);
    double outputImageSizeNumber() const { return static_cast<double>(m_outputImageSize); }
    void setOutputImageSizeNumber(double size);

    /** The display name of the chosen template; "" when none. */
    QString selectedReportTemplate() const { return m_selectedReportTemplate; }
    /** The chosen template's place in reportTemplates; -1 when it is not among them. */
    int selectedReportTemplateIndex() const { return m_selectedTemplateIndex; }
    void setSelectedReportTemplateIndex(int index);
    QStringList reportTemplates() const { return m_reportTemplates; }
    /** The template name reports use (the stored "report_template_name"). */
    std::optional<QString> activeTemplateName() const { return m_activeTemplateName.value(); }

    static QStringList projectGroupOptions();
    static QStringList projectSortOptions();
    QString projectGroupBy() const { return rawValue(m_settings.projectGroupBy); }
    /** A raw text ("None", "Month", "Week"); any other text changes nothing. */
    void setProjectGroupBy(const QString &raw);
    QString projectSoryBy() const { return rawValue(m_settings.projectSoryBy); }
    /** A raw text ("Created Date", "Project Date"); any other text changes nothing. */
    void setProjectSoryBy(const QString &raw);
    /** The pickers' current rows: projectGroupBy's place in projectGroupOptions, projectSoryBy's in projectSortOptions. */
    int projectGroupIndex() const { return projectGroupOptions().indexOf(projectGroupBy()); }
    int projectSortIndex() const { return projectSortOptions().indexOf(projectSoryBy()); }

    QString companyName() const { return m_settings.companyInfo.companyName.value_or(QString()); }
    bool hasCompanyName() const { return m_settings.companyInfo.companyName.has_value(); }
    QString auditorName() const { return m_settings.companyInfo.auditorName.value_or(QString()); }
    bool hasAuditorName() const { return m_settings.companyInfo.auditorName.has_value(); }
    QString issueWord() const { return m_settings.identifiers.issue; }
    QString issuesWord() const { return m_settings.identifiers.issues; }
    QString identifiedWord() const { return m_settings.identifiers.identified; }
    QString assignedToLabel() const { return m_settings.identifiers.assignedToLabel; }
    QString preparedForLabel() const { return m_settings.identifiers.preparedForLabel; }

    /** A name dialog's result: a text replaces the company name, an empty one (no text) removes it. */
    Q_INVOKABLE void saveCompanyName(const QString &text);
    /** The same for the auditor name. */
    Q_INVOKABLE void saveAuditorName(const QString &text);
    /** A word dialog's result: a text replaces the word; an empty one (no text) changes nothing. */
    Q_INVOKABLE void saveWord(plumbrook::SettingViewModel::Word word, const QString &text);

    /** The company-details summary of `settings` with the current logo URL; none when empty. */
    std::optional<QString> makeCompanyDetailsSummary(const AppSettings &settings) const;

    /** Writes the first picked picture as the logo; nothing picked does nothing, a file that is not a picture says so. */
    Q_INVOKABLE void saveCompanyLogo(const plumbrook::PickedImages &picked);
    /** Writes the captured signature. */
    Q_INVOKABLE void saveSignature(const plumbrook::PickedImages &captured);
    void saveImage(AppImage which, const QImage &image);
    /** Forgets the logo; the file stays on disk. */
    Q_INVOKABLE void removeCompanyLogo();
    /** Forgets the signature; the file stays on disk. */
    Q_INVOKABLE void removeSignature();

    /** Whether a logo or signature write is still running. */
    bool isWritingImage() const { return m_pendingWrites > 0; }

Q_SIGNALS:
    void settingsChanged();
    void companyDetailsChanged();
    void identifierExampleChanged();
    void companyLogoUrlChanged();
    void signatureImagePathChanged();
    void outputImageSizeChanged();
    void selectedReportTemplateChanged();
    /** A logo or signature write ended; false when it failed and nothing changed. */
    void imageWriteFinished(bool saved);

private:
    void setCompanyDetails(std::optional<QString> summary);
    void setIdentifierExample(std::optional<QString> example);
    void setImageUrl(AppImage which, std::optional<QUrl> url);
    void refreshImageUrl(AppImage which, const QString &fileName);
    void setupReportTemplates(const QStringList &baseNames);
    bool applySelectedReportTemplate();
    /** Everything read again from the stores, as at creation, without writing it back. */
    void reloadStored();

    std::shared_ptr<SettingRepository> m_repository;
    const FileUtility &m_files;
    UserDefaultField<QString> m_activeTemplateName;
    AppSettings m_settings;
    std::optional<QString> m_companyDetails;
    std::optional<QString> m_identifierExample;
    std::optional<QUrl> m_companyLogoUrl;
    std::optional<QUrl> m_signatureImagePath;
    qint64 m_outputImageSize = 200;
    QString m_selectedReportTemplate;
    int m_selectedTemplateIndex = -1;
    QStringList m_reportTemplates;
    QStringList m_templateBaseNames;
    int m_pendingWrites = 0;
};

/** The example phrase of the report's words: "1 Issue, 10 Issues, 10 Issues Identified". */
QString identifierExampleOf(const IdentifierSetting &identifiers);

} // namespace plumbrook
