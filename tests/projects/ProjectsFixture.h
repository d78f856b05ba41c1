/*
 * Sets up the real project repositories over the in-memory store that StoreFixture provides, with
 * app settings kept in a FakeSettingRepository instead of the key-value store. SetUp calls
 * StoreFixture::SetUp first because every repository is built on its dataSource, and the list
 * repository also on its store. One settings object is shared by the list and details
 * repositories, so a value put in settings->stored reaches both. The helpers create a project
 * straight through the data source and read one back through the details repository, waiting on
 * each result.
 */
#pragma once

#include "StoreFixture.h"

#include "foundation/repositories/CreateEditProjectRepository.h"
#include "foundation/repositories/ProjectDetailsRepository.h"
#include "foundation/repositories/ProjectListRepository.h"

namespace plumbrook::test {

/** Settings held in memory: what the key-value store would give (none = nothing stored). */
class FakeSettingRepository : public SettingRepository
{
public:
    // Gives whatever was last saved, or nullopt before any save, which stands for an empty store.
    std::optional<AppSettings> getAppSettings() const override { return stored; }
    bool saveAppSettings(const AppSettings &settings) override
    {
        stored = settings;
        return true;
    }

    std::optional<AppSettings> stored;
};

/** The real repositories over a fresh in-memory store, with settings in memory. */
class ProjectsFixture : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Made before the repositories so that the list and details repositories are handed the
        // same instance.
        settings = std::make_shared<FakeSettingRepository>();
        issues = std::make_shared<IssueDetailsRepositoryimpl>(dataSource);
        listRepository = std::make_shared<ProjectListRepositoryImpl>(dataSource, settings, store);
        formRepository = std::make_shared<CreateEditProjectRepositoryImpl>(dataSource);
        detailsRepository = std::make_shared<ProjectDetailsRepositoryImpl>(dataSource, settings, issues);
    }

    QString createProject(const QString &title, std::optional<QDateTime> projectDate = std::nullopt)
    {
        CreateProjectInfo info;
        info.title = title;
        info.projectDate = projectDate;
        return await(dataSource->createProject(info)).value();
    }
    using StoreFixture::createProject;

    ProjectListItemModel project(const QString &id) { return await(detailsRepository->getProjectDetails(id)).value(); }

    std::shared_ptr<FakeSettingRepository> settings;
    std::shared_ptr<IssueDetailsRepositoryimpl> issues;
    std::shared_ptr<ProjectListRepositoryImpl> listRepository;
    std::shared_ptr<CreateEditProjectRepositoryImpl> formRepository;
    std::shared_ptr<ProjectDetailsRepositoryImpl> detailsRepository;
};

} // namespace plumbrook::test
