/*
 * Wires the app's collaborators. Each Registration gets a key, a scope, the shared recursive mutex
 * m_lock, and a constructor lambda. The lambda resolves its own dependencies through the
 * container's accessors when it runs, not when the container is built. Process-wide services are
 * forwarded from their own shared() accessors. Two heap-allocated statics hold the pending issue
 * saves and the kept changes for the whole process. The image editing key starts with a stub that
 * logs a warning and renders nothing until provideImageEditingRepository replaces its constructor.
 */
#include "foundation/wiring/AppContainer.h"

#include "foundation/Logging.h"
#include "foundation/files/FileUtility.h"
#include "foundation/repositories/CreateEditProjectRepository.h"
#include "foundation/repositories/ImageEditingRepository.h"
#include "foundation/repositories/IssueDetailsRepository.h"
#include "foundation/repositories/KeptChanges.h"
#include "foundation/repositories/PendingIssueSaves.h"
#include "foundation/repositories/ProjectDetailsRepository.h"
#include "foundation/repositories/ProjectListRepository.h"
#include "foundation/repositories/SettingRepository.h"
#include "foundation/settings/LocalStorage.h"
#include "foundation/settings/Preference.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "foundation/wiring/Logger.h"
#include "foundation/workers/ResourceCleanupWorker.h"
#include "platform/clock/Clock.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/ui/StoreReview.h"

namespace plumbrook {

namespace {

/** Until the app supplies the annotated rendering: no annotated image. */
class UnavailableImageEditingRepository : public ImageEditingRepository
{
public:
    // Every record gets nullopt, so callers of this stub always take their no-image path.
    std::optional<QImage> annotatedImage(const ImageListItemModel &) const override
    {
        qCWarning(lcApp) << "Annotated images are not available in this build";
        return std::nullopt;
    }
};

} // namespace

AppContainer &AppContainer::shared()
{
    // This function-local static is built on the first call, with initialization guarded by the
    // language across threads, and it lives until exit.
    static AppContainer container;
    return container;
}

// Constructors resolve their arguments in the order of their fields.
AppContainer::AppContainer()
    : m_settingsRepository(m_lock, QStringLiteral("settingsRepository"), Scope::Unique,
                           [this] { return std::make_shared<SettingRepositoryImpl>(localStorage()); })
    , m_localStorage(m_lock, QStringLiteral("localStorage"), Scope::Singleton,
                     [] { return std::make_shared<LocalStorageImpl>(KeyValueStore::standard()); })
    , m_projectListRepository(m_lock, QStringLiteral("projectListRepository"), Scope::Unique,
                              [this] {
                                  // Dependencies are resolved into locals before make_shared.
                                  // Because the data source and settings keys are Unique, each
                                  // project list repository gets its own data source and settings
                                  // repository but shares the singleton context.
                                  auto dataSource = projectListDataSource();
                                  auto settings = settingsRepository();
                                  return std::make_shared<ProjectListRepositoryImpl>(std::move(dataSource), std::move(settings),
                                                                                     coreDataContext());
                              })
    , m_coreDataContext(m_lock, QStringLiteral("coreDataContext"), Scope::Singleton,
                        [] { return PersistenceController::shared().customManagedContext(); })
    , m_projectListDataSource(m_lock, QStringLiteral("projectListDataSource"), Scope::Unique,
                              [this] { return std::make_shared<ProjectListDataSourceImpl>(coreDataContext(), fileUtility()); })
    , m_createProjectRepository(m_lock, QStringLiteral("createProjectRepository"), Scope::Unique,
                                [this] { return std::make_shared<CreateEditProjectRepositoryImpl>(projectListDataSource()); })
    , m_projectDetailsRepo(m_lock, QStringLiteral("projectDetailsRepo"), Scope::Unique,
                           [this] {
                               auto dataSource = projectListDataSource();
                               auto settings = settingsRepository();
                               // issueDetailsRepository() is also Unique, so each project details
                               // repository gets its own issue repository over yet another new
                               // data source.
                               return std::make_shared<ProjectDetailsRepositoryImpl>(
                                   std::move(dataSource), std::move(settings), issueDetailsRepository());
                           })
    , m_issueDetailsRepository(m_lock, QStringLiteral("issueDetailsRepository"), Scope::Unique,
                               [this] { return std::make_shared<IssueDetailsRepositoryimpl>(projectListDataSource()); })
    , m_imageEditingRepository(m_lock, QStringLiteral("imageEditingRepository"), Scope::Unique,
                               []() -> std::shared_ptr<ImageEditingRepository> {
                                   // The declared return type makes the lambda yield the base
                                   // pointer, the same type that provideImageEditingRepository
                                   // accepts.
                                   return std::make_shared<UnavailableImageEditingRepository>();
                               })
    , m_logger(m_lock, QStringLiteral("logger"), Scope::Shared, [] { return std::make_shared<AnalyticLoggerImpl>(); })
    , m_resourceCleanupWorker(m_lock, QStringLiteral("resourceCleanupWorker"), Scope::Shared,
                              [this] {
                                  // Each cleanup worker resolves the singleton context and a new
                                  // settings repository. Its environment is built from the
                                  // process-wide file utility.
                                  auto context = coreDataContext();
                                  auto settings = settingsRepository();
                                  return std::make_shared<ResourceCleanupWorkerImpl>(
                                      std::move(context), std::move(settings), CleanupEnvironment::of(fileUtility()));
                              })
{
}

void AppContainer::provideImageEditingRepository(std::function<std::shared_ptr<ImageEditingRepository>()> constructor)
{
    // Only the constructor is replaced; the key and scope stay as registered.
    m_imageEditingRepository.setConstructor(std::move(constructor));
}

std::shared_ptr<PendingIssueSaves> AppContainer::pendingIssueSaves()
{
    // Never released: a change kept for a busy store may still wait when the app object goes.
    static const auto *saves = new std::shared_ptr<PendingIssueSaves>(
        std::make_shared<PendingIssueSaves>(issueDetailsRepository(), Clock::system(), keptChanges()));
    // The shared pointer is allocated with new and never deleted, so no static destructor releases
    // the saves at exit. The first call also resolves an issue details repository and
    // keptChanges().
    return *saves;
}

std::shared_ptr<KeptChanges> AppContainer::keptChanges()
{
    // Never released, as the saves that keep their texts here.
    static const auto *kept = new std::shared_ptr<KeptChanges>(std::make_shared<KeptChanges>(KeptChanges::appFile()));
    // The pointer is never deleted for the same reason, and this object is created before
    // pendingIssueSaves() needs it.
    return *kept;
}

NotificationCenter &AppContainer::notificationCenter()
{
    // The process-wide services are only forwarded here, so owners receive them as constructor
    // arguments from this wiring.
    return NotificationCenter::defaultCenter();
}

const FileUtility &AppContainer::fileUtility()
{
    return FileUtility::shared();
}

Preference &AppContainer::preference()
{
    return Preference::shared();
}

StoreReviewController &AppContainer::storeReview()
{
    return StoreReviewController::shared();
}

QStringList AppContainer::keys()
{
    AppContainer &container = shared();
    // The keys are listed by hand in field order. A new registration appears in keys() only once
    // it is added here.
    return {
        container.m_settingsRepository.key(),     container.m_localStorage.key(),
        container.m_projectListRepository.key(),  container.m_coreDataContext.key(),
        container.m_projectListDataSource.key(),  container.m_createProjectRepository.key(),
        container.m_projectDetailsRepo.key(),     container.m_issueDetailsRepository.key(),
        container.m_imageEditingRepository.key(), container.m_logger.key(),
        container.m_resourceCleanupWorker.key(),
    };
}

} // namespace plumbrook
