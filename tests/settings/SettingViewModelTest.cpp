// The settings view model over a key-value store and a Documents folder of each test's own (so
// the cases run alike one by one or all in one process): every change stored at once, the two
// summaries, the picture size, the template list, and the logo and signature files.
#include "TestSupport.h"

#include "foundation/files/FileUtility.h"
#include "foundation/images/ImageProcessing.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/LocalStorage.h"
#include "settings/SettingViewModel.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using test::waitUntil;

// The template lister that finds no templates, and the default for makeViewModel. The selected
// template name then falls back to its stored or default form, as the last block of the template
// test shows.
QStringList noTemplates()
{
    return {};
}

// Gives each test its own temporary folder for the preferences file, Documents and tmp. Members
// are built in declaration order, so folder must stay first: preferences and files take paths
// inside it.
class SettingViewModelTest : public ::testing::Test
{
protected:
    /** The record as stored now, read back through a repository of its own. */
    AppSettings stored()
    {
        // A new repository over the same KeyValueStore reads what was actually written, not the
        // view model's in-memory copy. A change that is held only in memory therefore fails the
        // comparison.
        const std::optional<AppSettings> record =
            SettingRepositoryImpl(std::make_shared<LocalStorageImpl>(preferences)).getAppSettings();
        // This is EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a
        // function that returns a value. A missing record still fails the test, and the default
        // record is returned so the caller's checks can run.
        EXPECT_TRUE(record.has_value()) << "app_settings is missing or unreadable";
        return record.value_or(AppSettings());
    }

    // Each call stands for a new visit to the screen. It builds a fresh repository and view model
    // over the same preferences and files, so whatever the new one shows was read back from
    // storage.
    std::unique_ptr<SettingViewModel> makeViewModel(SettingViewModel::TemplateLister templates = noTemplates)
    {
        return std::make_unique<SettingViewModel>(std::make_shared<SettingRepositoryImpl>(std::make_shared<LocalStorageImpl>(preferences)),
                                                  preferences, files, std::move(templates));
    }

    // The full path of a file in the app images folder under the test's Documents folder, where
    // the logo and signature are written.
    QString appImagePath(const char *name) const
    {
        return files.documentPath(FileUtility::appImagesFolder, QLatin1String(name));
    }

    QTemporaryDir folder;
    KeyValueStore preferences{folder.filePath(QStringLiteral("preferences.json"))};
    FileUtility files{folder.filePath(QStringLiteral("Documents")), folder.filePath(QStringLiteral("tmp"))};
};

// ARGB32 keeps alpha, so Qt::transparent yields fully clear pixels that the JPEG and PNG checks
// depend on.
QImage picture(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

/** Saves through the view model and waits for the write and the URL that follows it. */
bool saveAndWait(SettingViewModel &viewModel, AppImage which, const QImage &image)
{
    // The spy must exist before the save call. The write reports later, and a signal emitted
    // before the spy connects would never be counted.
    QSignalSpy finished(&viewModel, &SettingViewModel::imageWriteFinished);
    if (which == AppImage::companyLogo)
        viewModel.saveCompanyLogo(PickedImages({image}, 0));
    else
        viewModel.saveSignature(PickedImages({image}, 0));
    // Gives up with false if the write never reports.
    if (!waitUntil([&] { return finished.count() == 1; }))
        return false;
    // The first argument of the first emission is the write's success flag.
    const bool saved = finished.constFirst().constFirst().toBool();
    if (saved) {
        // The URL is set after imageWriteFinished, so a successful save also waits for the
        // matching getter to hold a value. The logo uses companyLogoUrl and the signature uses
        // signatureImagePath.
        const auto url = [&] {
            return which == AppImage::companyLogo ? viewModel.companyLogoUrl() : viewModel.signatureImagePath();
        };
        return waitUntil([&] { return url().has_value(); });
    }
    // A failed write counts as not saved, even though it did report.
    return false;
}

/** The toast the view model shows, once its queued presentation has come through; cleared for the next one. */
QString nextToast(SettingViewModel &viewModel)
{
    // Toasts come through queued, so this polls. The placeholder text matches no expected message,
    // so a missing toast fails the comparison with a readable value.
    if (!waitUntil([&] { return viewModel.toastMessage().has_value(); }))
        return QStringLiteral("<no toast>");
    const QString message = viewModel.toastMessage()->message;
    // Clearing the toast makes the next call wait for a new one instead of returning this one
    // again.
    viewModel.clearToast();
    return message;
}

QString versionOf(const QUrl &url)
{
    // Reads the query item v that the view model adds to an image URL. It is empty when the URL
    // has no such item.
    return QUrlQuery(url).queryItemValue(QStringLiteral("v"));
}

TEST_F(SettingViewModelTest, AFirstStartStoresTheDefaultsAndShowsTheDefaultExample)
{
    // Precondition: no record has been stored yet, so constructing the view model is a first
    // start.
    ASSERT_FALSE(preferences.dataValue(QStringLiteral("app_settings")).has_value());
    auto viewModel = makeViewModel();
    // Constructing the view model alone writes the default record to storage.
    EXPECT_EQ(stored(), AppSettings());
    // The example follows the pattern "1 <issue>, 10 <issues>, 10 <issues> <identified>", filled
    // here with the default words.
    EXPECT_EQ(viewModel->identifierExample(), QStringLiteral("1 Issue, 10 Issues, 10 Issues Identified"));
    EXPECT_EQ(viewModel->companyDetails(), std::nullopt);
    // The default picture size is 200, which the keyboard test shows as the Medium segment.
    EXPECT_EQ(viewModel->outputImageSize(), 200);
    EXPECT_EQ(viewModel->companyLogoUrl(), std::nullopt);
    EXPECT_EQ(viewModel->signatureImagePath(), std::nullopt);
}

TEST_F(SettingViewModelTest, EveryChangeIsStoredTheMomentItIsMade)
{
    auto viewModel = makeViewModel();
    QSignalSpy changed(viewModel.get(), &SettingViewModel::settingsChanged);

    struct Step
    {
        const char *what;
        std::function<void(SettingViewModel &)> change;
        std::function<void(AppSettings &)> expected;
    };
    // The steps build on each other. Grouping names are matched exactly, so lower-case "month" is
    // ignored. An empty auditor name removes the name, while an empty word leaves the stored word
    // as it was.
    const QList<Step> steps = {
        {"group by month", [](auto &vm) { vm.setProjectGroupBy(QStringLiteral("Month")); },
         [](auto &s) { s.projectGroupBy = ProjectGroupBy::month; }},
        {"an unknown grouping changes nothing", [](auto &vm) { vm.setProjectGroupBy(QStringLiteral("month")); },
         [](auto &) {}},
        {"sort by project date", [](auto &vm) { vm.setProjectSoryBy(QStringLiteral("Project Date")); },
         [](auto &s) { s.projectSoryBy = ProjectSoryBy::projectDate; }},
        {"large pictures", [](auto &vm) { vm.setOutputImageSize(300); }, [](auto &s) { s.report.imageSize = 300; }},
        {"company name", [](auto &vm) { vm.saveCompanyName(QStringLiteral("Acme")); },
         [](auto &s) { s.companyInfo.companyName = QStringLiteral("Acme"); }},
        {"auditor of spaces, as typed", [](auto &vm) { vm.saveAuditorName(QStringLiteral("  ")); },
         [](auto &s) { s.companyInfo.auditorName = QStringLiteral("  "); }},
        {"an empty auditor name removes it", [](auto &vm) { vm.saveAuditorName(QString()); },
         [](auto &s) { s.companyInfo.auditorName.reset(); }},
        {"the word for one issue", [](auto &vm) { vm.saveWord(SettingViewModel::Word::Issue, QStringLiteral("Snag")); },
         [](auto &s) { s.identifiers.issue = QStringLiteral("Snag"); }},
        {"an empty word changes nothing", [](auto &vm) { vm.saveWord(SettingViewModel::Word::Issues, QString()); },
         [](auto &) {}},
        {"prepared for", [](auto &vm) { vm.saveWord(SettingViewModel::Word::PreparedForLabel, QStringLiteral("For")); },
         [](auto &s) { s.identifiers.preparedForLabel = QStringLiteral("For"); }},
        {"assigned to", [](auto &vm) { vm.saveWord(SettingViewModel::Word::AssignedToLabel, QStringLiteral("Owner")); },
         [](auto &s) { s.identifiers.assignedToLabel = QStringLiteral("Owner"); }},
    };
    // Starts from the defaults, matching the record the first start stored.
    AppSettings expected;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*viewModel);
        step.expected(expected);
        // Both the stored record and the view model's copy are compared after each step, so a
        // change made in only one of them fails.
        EXPECT_EQ(stored(), expected);
        EXPECT_EQ(viewModel->settings(), expected);
    }
    // There are 11 steps but 9 notifications: the two steps that change nothing emit no
    // settingsChanged.
    EXPECT_EQ(changed.count(), 9);

    // A new visit reads everything back.
    auto again = makeViewModel();
    EXPECT_EQ(again->settings(), expected);
    EXPECT_EQ(again->outputImageSize(), 300);
    // The grouping reads back as its display name, "Month", not as the enum.
    EXPECT_EQ(again->projectGroupBy(), QStringLiteral("Month"));
}

TEST_F(SettingViewModelTest, TheSummariesFollowTheRecord)
{
    auto viewModel = makeViewModel();
    struct Case
    {
        const char *what;
        std::optional<QString> company;
        std::optional<QString> auditor;
        std::optional<QString> expected;
    };
    // An empty company name still counts as present, so the summary is an empty string rather than
    // absent. A name and an auditor are joined by a newline.
    const QList<Case> cases = {
        {"nothing set", std::nullopt, std::nullopt, std::nullopt},
        {"an empty name is present", QString(), std::nullopt, QString()},
        {"name then auditor", QStringLiteral("Acme"), QStringLiteral("Jo"), QStringLiteral("Acme\nJo")},
        {"auditor only", std::nullopt, QStringLiteral("Jo"), QStringLiteral("Jo")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Starts from the current settings, so only the two names differ from case to case.
        AppSettings settings = viewModel->settings();
        settings.companyInfo.companyName = c.company;
        settings.companyInfo.auditorName = c.auditor;
        viewModel->setSettings(settings);
        EXPECT_EQ(viewModel->companyDetails(), c.expected);
        // hasCompanyDetails follows only whether a summary exists, so it is true even for the
        // empty-name case.
        EXPECT_EQ(viewModel->hasCompanyDetails(), c.expected.has_value());
    }

    viewModel->saveWord(SettingViewModel::Word::Issue, QStringLiteral("Snag"));
    viewModel->saveWord(SettingViewModel::Word::Issues, QStringLiteral("Snags"));
    viewModel->saveWord(SettingViewModel::Word::Identified, QStringLiteral("found"));
    // With the words Snag, Snags and found, the pattern gives "1 Snag, 10 Snags, 10 Snags found".
    EXPECT_EQ(viewModel->identifierExample(), QStringLiteral("1 Snag, 10 Snags, 10 Snags found"));
}

TEST_F(SettingViewModelTest, ThePickersShowTheStoredGroupingAndSorting)
{
    auto viewModel = makeViewModel();
    // The pickers' indexes point at the default options, "None" and "Created Date".
    EXPECT_EQ(viewModel->projectGroupOptions().value(viewModel->projectGroupIndex()), QStringLiteral("None"));
    EXPECT_EQ(viewModel->projectSortOptions().value(viewModel->projectSortIndex()), QStringLiteral("Created Date"));

    viewModel->setProjectGroupBy(QStringLiteral("Week"));
    viewModel->setProjectSoryBy(QStringLiteral("Project Date"));
    // A new view model reads the changes back, so its indexes come from the stored record.
    auto again = makeViewModel();
    EXPECT_EQ(again->projectGroupOptions().value(again->projectGroupIndex()), QStringLiteral("Week"));
    EXPECT_EQ(again->projectSortOptions().value(again->projectSortIndex()), QStringLiteral("Project Date"));
}

TEST_F(SettingViewModelTest, TemplatesAreListedByDisplayNameAndStoredByTheirOwnName)
{
    const auto templates = [] {
        return QStringList{QStringLiteral("modern"), QStringLiteral("Classic"), QStringLiteral("site REPORT")};
    };
    // Reads the raw stored key directly, bypassing the view model.
    const auto storedName = [this] { return preferences.stringValue(QStringLiteral("report_template_name")); };

    auto viewModel = makeViewModel(templates);
    // Display names go through capitalizedWords: "site REPORT" becomes "Site Report", and the list
    // keeps the lister's order.
    EXPECT_EQ(viewModel->reportTemplates(),
              QStringList({QStringLiteral("Modern"), QStringLiteral("Classic"), QStringLiteral("Site Report")}));
    // With no name stored, "modern" is selected and written to storage during construction.
    EXPECT_EQ(viewModel->selectedReportTemplate(), QStringLiteral("Modern"));
    EXPECT_EQ(viewModel->selectedReportTemplateIndex(), 0);
    EXPECT_EQ(storedName(), QStringLiteral("modern"));

    // The file's own name is stored, so a name that is not all lower case still loads.
    QSignalSpy selected(viewModel.get(), &SettingViewModel::selectedReportTemplateChanged);
    viewModel->setSelectedReportTemplateIndex(1);
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(viewModel->selectedReportTemplate(), QStringLiteral("Classic"));
    EXPECT_EQ(storedName(), QStringLiteral("Classic"));
    viewModel->setSelectedReportTemplateIndex(2);
    EXPECT_EQ(storedName(), QStringLiteral("site REPORT"));
    // Index 7 is out of range for three templates, so it is ignored and the stored name stays the
    // same.
    viewModel->setSelectedReportTemplateIndex(7);
    EXPECT_EQ(storedName(), QStringLiteral("site REPORT"));

    // A name stored in lower case by an older version finds its template again.
    preferences.set(QStringLiteral("report_template_name"), QStringLiteral("classic"));
    auto healed = makeViewModel(templates);
    // The lower-case "classic" matches "Classic" without regard to case, and the stored value is
    // rewritten to the file's own name.
    EXPECT_EQ(healed->selectedReportTemplateIndex(), 1);
    EXPECT_EQ(storedName(), QStringLiteral("Classic"));

    // A name that matches no template is kept; the picker shows no selection.
    preferences.set(QStringLiteral("report_template_name"), QStringLiteral("Gone"));
    auto missing = makeViewModel(templates);
    // A name that matches nothing gives index -1, and selectedReportTemplate reports the stored
    // name as it is.
    EXPECT_EQ(missing->selectedReportTemplateIndex(), -1);
    EXPECT_EQ(missing->selectedReportTemplate(), QStringLiteral("Gone"));
    EXPECT_EQ(storedName(), QStringLiteral("Gone"));

    // No template at all: an empty list, and the stored name's display form.
    preferences.remove(QStringLiteral("report_template_name"));
    auto none = makeViewModel();
    EXPECT_TRUE(none->reportTemplates().isEmpty());
    // With no templates listed and no name stored, the default "modern" is still shown in display
    // form and stored.
    EXPECT_EQ(none->selectedReportTemplate(), QStringLiteral("Modern"));
    EXPECT_EQ(storedName(), QStringLiteral("modern"));
}

TEST_F(SettingViewModelTest, TheShippedModernTemplateIsListedAndChosenByDefault)
{
    auto viewModel = std::make_unique<SettingViewModel>();
    // On failure, the message prints what was actually listed, joined by commas.
    EXPECT_TRUE(viewModel->reportTemplates().contains(QStringLiteral("Modern"))) << viewModel->reportTemplates().join(u',').toStdString();
    EXPECT_EQ(viewModel->selectedReportTemplate(), QStringLiteral("Modern"));
}

TEST_F(SettingViewModelTest, ALogoIsWrittenAsJpegShownWithANewVersionAndForgottenWithoutDeletingIt)
{
    auto viewModel = makeViewModel();
    // The name is set first so the summary checked below can show the name followed by the logo
    // marker.
    viewModel->saveCompanyName(QStringLiteral("Acme"));
    QSignalSpy urls(viewModel.get(), &SettingViewModel::companyLogoUrlChanged);

    // Half transparent: JPEG has no alpha, so the clear half must come out white, not black.
    QImage logo = picture(QSize(40, 20), Qt::transparent);
    // Paints the left 20x20 half blue and leaves the right half fully transparent.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            logo.setPixelColor(x, y, Qt::blue);
    ASSERT_TRUE(saveAndWait(*viewModel, AppImage::companyLogo, logo));

    // The stored file name ends in .png, but the next lines read its content as JPEG.
    EXPECT_EQ(stored().companyInfo.logoImagePath, QStringLiteral("company_logo.png"));
    QImageReader reader(appImagePath("company_logo.png"));
    // Detects the format from the file's content rather than from its extension.
    reader.setDecideFormatFromContent(true);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    const QImage written = reader.read();
    ASSERT_FALSE(written.isNull());
    // Pixel (35,10) lies in the transparent half and must come out near white. Pixel (5,10) lies
    // in the blue half and must stay mostly blue.
    EXPECT_GT(qGray(written.pixel(35, 10)), 240) << "the transparent half is white";
    EXPECT_GT(qBlue(written.pixel(5, 10)), 200);
    EXPECT_LT(qRed(written.pixel(5, 10)), 60);

    // The first save changed the logo URL exactly once.
    EXPECT_EQ(urls.count(), 1);
    const QUrl first = *viewModel->companyLogoUrl();
    EXPECT_EQ(first.toLocalFile(), appImagePath("company_logo.png"));
    EXPECT_FALSE(versionOf(first).isEmpty());
    EXPECT_EQ(viewModel->companyDetails(), QStringLiteral("Acme\n[Company Logo]"));

    // Saving again overwrites the same file; the URL is cleared, then set again with a new "v".
    QList<QUrl> seen;
    // This connection is made after the first save, so it records only the changes caused by the
    // second save.
    QObject::connect(viewModel.get(), &SettingViewModel::companyLogoUrlChanged, viewModel.get(),
            [&] { seen.append(viewModel->companyLogoUrl().value_or(QUrl())); });
    ASSERT_TRUE(saveAndWait(*viewModel, AppImage::companyLogo, picture(QSize(10, 10), Qt::red)));
    // Exactly two changes: the URL is cleared, then set again.
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen.constFirst().isEmpty());
    const QUrl second = *viewModel->companyLogoUrl();
    // The path is the same file, but the version differs, so a view showing the old URL gets a new
    // one.
    EXPECT_EQ(second.adjusted(QUrl::RemoveQuery), first.adjusted(QUrl::RemoveQuery));
    EXPECT_NE(versionOf(second), versionOf(first));
    // The file itself was overwritten: it is now 10x10.
    EXPECT_EQ(QImage(appImagePath("company_logo.png")).size(), QSize(10, 10));

    // A new visit shows the stored logo without a "v".
    EXPECT_EQ(makeViewModel()->companyLogoUrl(), QUrl::fromLocalFile(appImagePath("company_logo.png")));

    // Removal clears the record and the URL but keeps the file on disk, and the company name is
    // unaffected.
    viewModel->removeCompanyLogo();
    EXPECT_EQ(viewModel->companyLogoUrl(), std::nullopt);
    EXPECT_EQ(stored().companyInfo.logoImagePath, std::nullopt);
    EXPECT_EQ(stored().companyInfo.companyName, QStringLiteral("Acme"));
    EXPECT_EQ(viewModel->companyDetails(), QStringLiteral("Acme"));
    EXPECT_TRUE(QFile::exists(appImagePath("company_logo.png")));
}

TEST_F(SettingViewModelTest, ASignatureIsWrittenAsTransparentPngAndForgottenWithoutDeletingIt)
{
    auto viewModel = makeViewModel();
    // A 30x10 clear picture with one black pixel at (3,3).
    QImage ink = picture(QSize(30, 10), Qt::transparent);
    ink.setPixelColor(3, 3, Qt::black);
    ASSERT_TRUE(saveAndWait(*viewModel, AppImage::signature, ink));

    EXPECT_EQ(stored().companyInfo.signatureImagePath, QStringLiteral("user_signature.png"));
    QImageReader reader(appImagePath("user_signature.png"));
    EXPECT_EQ(reader.format(), QByteArray("png"));
    const QImage written = reader.read();
    EXPECT_TRUE(written.hasAlphaChannel());
    // PNG keeps alpha, so a pixel that was never painted stays fully transparent.
    EXPECT_EQ(qAlpha(written.pixel(20, 5)), 0);
    EXPECT_FALSE(versionOf(*viewModel->signatureImagePath()).isEmpty());
    // The signature never appears in the company summary, so with no name set that summary stays
    // absent.
    EXPECT_EQ(viewModel->companyDetails(), std::nullopt) << "the signature is not in the company summary";

    // Shown with a "v" when the screen opens, too.
    EXPECT_FALSE(versionOf(makeViewModel()->signatureImagePath().value_or(QUrl())).isEmpty());

    viewModel->removeSignature();
    EXPECT_EQ(viewModel->signatureImagePath(), std::nullopt);
    EXPECT_EQ(stored().companyInfo.signatureImagePath, std::nullopt);
    EXPECT_TRUE(QFile::exists(appImagePath("user_signature.png")));
}

TEST_F(SettingViewModelTest, AFailedWriteChangesNothingAndKeepsTheOldFile)
{
    auto viewModel = makeViewModel();
    // A real signature is written first, so there is an old file to protect during the failed
    // writes.
    ASSERT_TRUE(saveAndWait(*viewModel, AppImage::signature, picture(QSize(8, 8), Qt::black)));
    // The old file's bytes, kept for the comparison after the failed write.
    const QByteArray before = [this] {
        QFile file(appImagePath("user_signature.png"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());
    // The record is forgotten but the file stays, so the failures below can be checked against
    // both.
    viewModel->removeSignature();

    // Nothing to encode: the file and the record stay as they were.
    QSignalSpy finished(viewModel.get(), &SettingViewModel::imageWriteFinished);
    // A null QImage leaves nothing to encode.
    viewModel->saveImage(AppImage::signature, QImage());
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_FALSE(finished.constFirst().constFirst().toBool());
    EXPECT_EQ(nextToast(*viewModel), QStringLiteral("Unable to save signature"));
    EXPECT_EQ(stored().companyInfo.signatureImagePath, std::nullopt);
    EXPECT_EQ(viewModel->signatureImagePath(), std::nullopt);

    // No room for the whole picture (a full disk): the same, and the old file is not cut short.
    {
        // The block limits fullDisk to the failing write, so the checks and the later logo write
        // run outside it.
        test::FileSizeLimit fullDisk(16);
        viewModel->saveImage(AppImage::signature, picture(QSize(40, 40), Qt::blue));
        ASSERT_TRUE(waitUntil([&] { return finished.count() == 2; }));
    }
    // The second emission reports failure too.
    EXPECT_FALSE(finished.at(1).constFirst().toBool());
    EXPECT_EQ(nextToast(*viewModel), QStringLiteral("Unable to save signature"));
    EXPECT_EQ(stored().companyInfo.signatureImagePath, std::nullopt);
    QFile file(appImagePath("user_signature.png"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The old file is unchanged byte for byte: the failed write did not truncate it.
    EXPECT_EQ(file.readAll(), before);

    // A folder that cannot be written: the logo is not recorded.
    ASSERT_TRUE(QDir(files.userDocumentDirectory()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(files.userDocumentDirectory()));
    QFile blocker(files.userDocumentDirectory() + QStringLiteral("/appImages"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A new spy, so its count starts from this save alone.
    QSignalSpy logoFinished(viewModel.get(), &SettingViewModel::imageWriteFinished);
    viewModel->saveCompanyLogo(PickedImages({picture(QSize(8, 8), Qt::red)}, 0));
    ASSERT_TRUE(waitUntil([&] { return logoFinished.count() == 1; }));
    EXPECT_FALSE(logoFinished.constFirst().constFirst().toBool());
    EXPECT_EQ(nextToast(*viewModel), QStringLiteral("Unable to save logo"));
    EXPECT_EQ(stored().companyInfo.logoImagePath, std::nullopt);
    EXPECT_EQ(viewModel->companyLogoUrl(), std::nullopt);
}

TEST_F(SettingViewModelTest, AChangeThatCannotBeStoredIsNotTakenAndSaysSo)
{
    const QString path = folder.filePath(QStringLiteral("preferences.json"));
    // The repository is kept so the stored record can be read directly after each failing step.
    auto repository = std::make_shared<SettingRepositoryImpl>(std::make_shared<LocalStorageImpl>(preferences));
    const auto templates = [] { return QStringList{QStringLiteral("modern"), QStringLiteral("compact")}; };
    auto viewModel = std::make_unique<SettingViewModel>(repository, preferences, files, templates);
    // These two changes are stored while the disk still works and form the baseline.
    viewModel->setProjectGroupBy(QStringLiteral("Week"));
    viewModel->saveCompanyName(QStringLiteral("Acme"));
    const AppSettings before = viewModel->settings();

    // The disk fills up: the preferences file can no longer be replaced.
    const QString aside = folder.filePath(QStringLiteral("kept.json"));
    // The file is moved aside and a directory takes its path, so writing the preferences file
    // fails.
    ASSERT_TRUE(QFile::rename(path, aside));
    ASSERT_TRUE(QDir().mkdir(path));

    QSignalSpy settingsChanged(viewModel.get(), &SettingViewModel::settingsChanged);
    QSignalSpy sizeChanged(viewModel.get(), &SettingViewModel::outputImageSizeChanged);
    QSignalSpy templateChanged(viewModel.get(), &SettingViewModel::selectedReportTemplateChanged);
    struct Step
    {
        const char *what;
        std::function<void(SettingViewModel &)> change;
    };
    // Each step would change something. Template index 1 is "compact", and the logo write
    // succeeds, so only storing its record fails.
    const QList<Step> steps = {
        {"grouping", [](auto &vm) { vm.setProjectGroupBy(QStringLiteral("Month")); }},
        {"sorting", [](auto &vm) { vm.setProjectSoryBy(QStringLiteral("Project Date")); }},
        {"picture size", [](auto &vm) { vm.setOutputImageSize(300); }},
        {"company name", [](auto &vm) { vm.saveCompanyName(QStringLiteral("Other")); }},
        {"a word", [](auto &vm) { vm.saveWord(SettingViewModel::Word::Issue, QStringLiteral("Snag")); }},
        {"template", [](auto &vm) { vm.setSelectedReportTemplateIndex(1); }},
        {"logo", [](auto &vm) { vm.saveImage(AppImage::companyLogo, picture(QSize(8, 8), Qt::red)); }},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        step.change(*viewModel);
        // Every failing step, including the logo, shows the same settings message.
        EXPECT_EQ(nextToast(*viewModel), QStringLiteral("Unable to save settings"));
        // Neither the view model's copy nor the stored record takes the change.
        EXPECT_EQ(viewModel->settings(), before);
        EXPECT_EQ(repository->getAppSettings(), before);
    }
    // The getters still show the stored values: Week, 200, template index 0 and no logo.
    EXPECT_EQ(viewModel->projectGroupBy(), QStringLiteral("Week"));
    EXPECT_EQ(viewModel->outputImageSize(), 200);
    EXPECT_EQ(viewModel->selectedReportTemplateIndex(), 0);
    EXPECT_EQ(viewModel->activeTemplateName(), QStringLiteral("modern"));
    EXPECT_EQ(viewModel->companyLogoUrl(), std::nullopt);
    EXPECT_EQ(viewModel->companyDetails(), QStringLiteral("Acme"));
    // Told anyway, so that a picker or segment the user moved goes back to the stored value.
    EXPECT_EQ(settingsChanged.count(), 6);
    EXPECT_EQ(sizeChanged.count(), 1);
    EXPECT_EQ(templateChanged.count(), 1);

    // The next visit, on a disk with room again, shows the same.
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(aside, path));
    // A new store reads the file afresh rather than relying on the old store's memory.
    KeyValueStore reread(path);
    SettingViewModel again(std::make_shared<SettingRepositoryImpl>(std::make_shared<LocalStorageImpl>(reread)), reread,
                           files, templates);
    EXPECT_EQ(again.settings(), before);
    EXPECT_EQ(again.selectedReportTemplateIndex(), 0);
}

TEST_F(SettingViewModelTest, APickedLogoThatIsNotAPictureSaysSo)
{
    auto viewModel = makeViewModel();
    // A pick with no image gives the generic message. The same pick carrying a message of its own
    // shows that message instead.
    viewModel->saveCompanyLogo(PickedImages({}, 1));
    EXPECT_EQ(nextToast(*viewModel), QStringLiteral("Unable to read image"));
    viewModel->saveCompanyLogo(PickedImages({}, 1, images::photographTooLargeMessage()));
    EXPECT_EQ(nextToast(*viewModel), images::photographTooLargeMessage());
    EXPECT_EQ(stored().companyInfo.logoImagePath, std::nullopt);

    // Nothing picked (the dialog was cancelled) says nothing; a toast would be queued by now.
    viewModel->saveCompanyLogo(PickedImages());
    // Lets any queued toast arrive before checking that none was shown.
    QCoreApplication::processEvents();
    EXPECT_FALSE(viewModel->toastMessage().has_value());
}

TEST_F(SettingViewModelTest, DamagedStoredSettingsKeepTheCompanyDetails)
{
    // A damaged record: the grouping is not a known name, and imageSize is a string instead of a
    // number.
    preferences.set(QStringLiteral("app_settings"),
                                  QByteArray(R"({"projectGroupBy":"Yearly","companyInfo":{"company_name":"Acme"},)"
                                             R"("identifiers":{"issue":"Snag"},"report":{"imageSize":"big"}})"));
    auto viewModel = makeViewModel();
    // The readable parts, the company name and the issue word, survive.
    EXPECT_EQ(viewModel->settings().companyInfo.companyName, QStringLiteral("Acme"));
    EXPECT_EQ(viewModel->settings().identifiers.issue, QStringLiteral("Snag"));
    EXPECT_EQ(stored().companyInfo.companyName, QStringLiteral("Acme"));
    // Storage is rewritten with the damaged image size replaced by the default, 200.
    EXPECT_EQ(stored().report.imageSize, 200);
}

TEST(SettingViewModelWords, AreCapitalizedOneByOne)
{
    // Each word is capitalized and the rest lowered. Empty stays empty, a double space is kept,
    // and a hyphenated word is one word with only its first letter raised.
    const std::pair<const char *, const char *> cases[] = {
        {"modern", "Modern"}, {"CLASSIC", "Classic"}, {"site report", "Site Report"}, {"", ""}, {"a  b", "A  B"},
        {"tarn-wick", "Tarn-wick"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(capitalizedWords(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

} // namespace
} // namespace plumbrook
