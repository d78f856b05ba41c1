#pragma once

#include "platform/container/Registration.h"

#include <QStringList>

#include <functional>
#include <memory>

namespace plumbrook {

class AnalyticLogger;
class CreateEditProjectRepository;
class FileUtility;
class ImageEditingRepository;
class IssueDetailsRepository;
class KeptChanges;
class LocalStorage;
class NotificationCenter;
class ObjectStore;
class PendingIssueSaves;
class Preference;
class ProjectDetailsRepository;
class ProjectListDataSource;
class ProjectListRepository;
class ResourceCleanupWorker;
class SettingRepository;
class StoreReviewController;

/**
 * The app's dependency container: the one place where collaborators are wired. Each key is a
 * fixed member with its scope. The one implementation this library cannot make, the annotated
 * rendering behind "imageEditingRepository", is supplied by the app before the first resolution;
 * nothing else is registered, replaced or reset at run time.
 *
 * Owners (view models, workers) resolve their keys once, when they are made, and keep the
 * objects. The process-wide services are handed out here too, so that only this wiring reaches
 * for them; owners take them as constructor arguments and tests pass their own. Resolution is thread-safe. The "coreDataContext" key opens the app's store on first
 * use (PersistenceController::shared()).
 */
class AppContainer
{
public:
    static AppContainer &shared();

    /** The registered keys, in registration order. */
    static QStringList keys();

    /** Unique: a new SettingRepositoryImpl over "localStorage". */
    std::shared_ptr<SettingRepository> settingsRepository() { return m_settingsRepository.resolve(); }
    /** Singleton: LocalStorageImpl over the standard key-value store. */
    std::shared_ptr<LocalStorage> localStorage() { return m_localStorage.resolve(); }
    /** Unique: ProjectListRepositoryImpl over a new data source, a new settings repository and the context. */
    std::shared_ptr<ProjectListRepository> projectListRepository() { return m_projectListRepository.resolve(); }
    /** Singleton: the store context of PersistenceController::shared(). */
    std::shared_ptr<ObjectStore> coreDataContext() { return m_coreDataContext.resolve(); }
    /** Unique: a new ProjectListDataSourceImpl over "coreDataContext". */
    std::shared_ptr<ProjectListDataSource> projectListDataSource() { return m_projectListDataSource.resolve(); }
    /** Unique: CreateEditProjectRepositoryImpl over a new data source. */
    std::shared_ptr<CreateEditProjectRepository> createProjectRepository() { return m_createProjectRepository.resolve(); }
    /** Unique: ProjectDetailsRepositoryImpl over a new data source, settings and issue repository. */
    std::shared_ptr<ProjectDetailsRepository> projectDetailsRepo() { return m_projectDetailsRepo.resolve(); }
    /** Unique: IssueDetailsRepositoryimpl over a new data source. */
    std::shared_ptr<IssueDetailsRepository> issueDetailsRepository() { return m_issueDetailsRepository.resolve(); }
    /** Unique: what provideImageEditingRepository() supplied; until then one that renders nothing. */
    std::shared_ptr<ImageEditingRepository> imageEditingRepository() { return m_imageEditingRepository.resolve(); }
    /** The app supplies the annotated rendering (it needs the drawing engine) before it starts. */
    void provideImageEditingRepository(std::function<std::shared_ptr<ImageEditingRepository>()> constructor);
    /** Shared: AnalyticLoggerImpl. */
    std::shared_ptr<AnalyticLogger> logger() { return m_logger.resolve(); }
    /** Shared: ResourceCleanupWorkerImpl over the context and a settings repository. */
    std::shared_ptr<ResourceCleanupWorker> resourceCleanupWorker() { return m_resourceCleanupWorker.resolve(); }

    /**
     * The issue changes the store does not hold yet, one for the app, made on first use; UI thread
     * only. The issue screens save through it and the project screen flushes it before it reads.
     */
    std::shared_ptr<PendingIssueSaves> pendingIssueSaves();
    /** The changes kept on disk for a busy or full store (KeptChanges::appFile()), one for the app. */
    std::shared_ptr<KeptChanges> keptChanges();
    /** The app's notification centre. */
    NotificationCenter &notificationCenter();
    /** The app's folders. */
    const FileUtility &fileUtility();
    /** The app's preferences. */
    Preference &preference();
    /** The app's store review prompt. */
    StoreReviewController &storeReview();

private:
    AppContainer();

    QRecursiveMutex m_lock;
    Registration<SettingRepository> m_settingsRepository;
    Registration<LocalStorage> m_localStorage;
    Registration<ProjectListRepository> m_projectListRepository;
    Registration<ObjectStore> m_coreDataContext;
    Registration<ProjectListDataSource> m_projectListDataSource;
    Registration<CreateEditProjectRepository> m_createProjectRepository;
    Registration<ProjectDetailsRepository> m_projectDetailsRepo;
    Registration<IssueDetailsRepository> m_issueDetailsRepository;
    Registration<ImageEditingRepository> m_imageEditingRepository;
    Registration<AnalyticLogger> m_logger;
    Registration<ResourceCleanupWorker> m_resourceCleanupWorker;
};

} // namespace plumbrook
