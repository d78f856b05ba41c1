/*
 * Checks how AppContainer wires the app. It checks the exact ordered list of keys it registers,
 * and which lookups build a fresh object and which hand back a shared one. It also checks that
 * every data source reached through it uses the same store context that PersistenceController
 * exposes. The local as helper downcasts the interface pointers the container returns, so the
 * tests can reach implementation-only accessors. The Logger test captures log output for the
 * length of the test and compares it with the logged event names.
 */
#include "TestSupport.h"

#include "foundation/repositories/ImageEditingRepository.h"
#include "foundation/repositories/ProjectDetailsRepository.h"
#include "foundation/repositories/ProjectListRepository.h"
#include "foundation/store/PersistenceController.h"
#include "foundation/store/ProjectListDataSourceImpl.h"
#include "foundation/wiring/AppContainer.h"
#include "foundation/wiring/Logger.h"
#include "foundation/workers/ResourceCleanupWorker.h"

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

// Downcasts with dynamic_pointer_cast and records a non-fatal failure when the object is not of
// type T. It still returns the null result in that case, so the lines that use the result depend
// on this check having passed.
template <typename T, typename U>
std::shared_ptr<T> as(const std::shared_ptr<U> &object)
{
    auto cast = std::dynamic_pointer_cast<T>(object);
    EXPECT_NE(cast, nullptr);
    return cast;
}

TEST(AppContainer, HoldsExactlyTheAppsKeys)
{
    // The comparison is against an ordered QStringList, so both the set of keys and their order
    // must match; adding, renaming or reordering a registration means changing this list.
    EXPECT_EQ(AppContainer::keys(),
              QStringList({QStringLiteral("settingsRepository"), QStringLiteral("localStorage"),
                           QStringLiteral("projectListRepository"), QStringLiteral("coreDataContext"),
                           QStringLiteral("projectListDataSource"), QStringLiteral("createProjectRepository"),
                           QStringLiteral("projectDetailsRepo"), QStringLiteral("issueDetailsRepository"),
                           QStringLiteral("imageEditingRepository"), QStringLiteral("logger"),
                           QStringLiteral("resourceCleanupWorker")}));
}

TEST(AppContainer, AllDataSourcesShareTheOneStoreContext)
{
    AppContainer &container = AppContainer::shared();
    // The context must be the very pointer PersistenceController::shared() hands out, must be the
    // same on every lookup, and must be backed by storage rather than held in memory.
    EXPECT_EQ(container.coreDataContext(), PersistenceController::shared().customManagedContext());
    EXPECT_EQ(container.coreDataContext(), container.coreDataContext());
    EXPECT_FALSE(container.coreDataContext()->isInMemory());

    // Two lookups must give two repositories with two separate data sources, yet both data sources
    // point at the one store context. Each repository also gets its own setting repository, while
    // both settings read the container's single local storage.
    auto first = as<ProjectListRepositoryImpl>(container.projectListRepository());
    auto second = as<ProjectListRepositoryImpl>(container.projectListRepository());
    EXPECT_NE(first, second);
    EXPECT_NE(first->dataSource(), second->dataSource());
    EXPECT_EQ(first->dataSource()->context(), second->dataSource()->context());
    EXPECT_EQ(first->coredataContext(), container.coreDataContext());
    EXPECT_NE(first->settingRepository(), second->settingRepository());
    EXPECT_EQ(as<SettingRepositoryImpl>(first->settingRepository())->localStorage(),
              as<SettingRepositoryImpl>(second->settingRepository())->localStorage());
    EXPECT_EQ(container.localStorage(), as<SettingRepositoryImpl>(first->settingRepository())->localStorage());

    // The details repository carries its own issue repository, whose data source is a different
    // object from the details one but still uses the container's store context.
    auto details = as<ProjectDetailsRepositoryImpl>(container.projectDetailsRepo());
    auto issues = as<IssueDetailsRepositoryimpl>(details->issueDetailsRepositor());
    EXPECT_NE(issues->dataSource(), details->dataSource());
    EXPECT_EQ(issues->dataSource()->context(), container.coreDataContext());
}

TEST(AppContainer, SharedObjectsLiveWhileSomeoneHoldsThem)
{
    AppContainer &container = AppContainer::shared();
    // While the worker is held, a second lookup returns that same object, and the worker is bound
    // to the shared store context.
    auto held = container.resourceCleanupWorker();
    EXPECT_EQ(container.resourceCleanupWorker(), held);
    EXPECT_EQ(as<ResourceCleanupWorkerImpl>(held)->context(), container.coreDataContext());
    // The logger is the same object on each lookup, while issueDetailsRepository builds a new
    // instance on every call.
    EXPECT_EQ(container.logger(), container.logger());
    EXPECT_NE(container.issueDetailsRepository(), container.issueDetailsRepository());
}

TEST(AppContainer, TheImageEditingKeyResolvesToAnImplementation)
{
    auto repository = AppContainer::shared().imageEditingRepository();
    // ASSERT ends the test on a null result, before the second lookup, which must give a distinct
    // object.
    ASSERT_NE(repository, nullptr);
    EXPECT_NE(repository, AppContainer::shared().imageEditingRepository());
}

TEST(Logger, PrintsExactlyTheEventName)
{
    // The capture collects messages for its lifetime. The expectation is one message per logEvent
    // call, in call order, each holding only the event name.
    test::LogCapture log;
    Logger::logEvent(QStringLiteral("CLICK_ISSUEDETAILS_DRAW"));
    Logger::logEvent(QStringLiteral("CLICK_FULLSCREENIMAGEVIEWER_DRAW"));
    EXPECT_EQ(log.messages(), QStringList({QStringLiteral("CLICK_ISSUEDETAILS_DRAW"),
                                           QStringLiteral("CLICK_FULLSCREENIMAGEVIEWER_DRAW")}));
}

} // namespace
} // namespace plumbrook
