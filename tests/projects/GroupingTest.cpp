/*
 * Checks the project list's pure helpers: title search, week and month group titles, the full
 * filter, group and sort pass, and the DateStyle formatters. Small builders make items, contexts
 * and settings at fixed UTC instants, so each expected string depends only on the locale, time
 * zone and "now" handed in. Results are flattened into text by titles and layout, so each case
 * compares one string and a failure prints the whole arrangement at once.
 */
#include "projects/DateStyle.h"
#include "projects/list/ProjectGrouping.h"

#include <gtest/gtest.h>

namespace plumbrook {
namespace {

using grouping::Context;

// Every instant the builders make is in UTC, so a calendar day moves only when a Context carries
// another zone, as the Tokyo case does.
const QTimeZone utc = QTimeZone::utc();

// The noon default keeps the day unchanged when the instant is seen from any zone less than twelve
// hours from UTC; the Tokyo case passes an evening hour on purpose to cross into the next day.
QDateTime at(int year, int month, int day, int hour = 12)
{
    return QDateTime(QDate(year, month, day), QTime(hour, 0), utc);
}

// A null title leaves the title empty, which titles() then shows as "-"; the dates default to
// absent, the case the grouping code treats as undated.
ProjectListItemModel project(const char *title, std::optional<QDateTime> projectDate = std::nullopt,
                             std::optional<QDateTime> createdAt = std::nullopt)
{
    ProjectListItemModel record;
    if (title)
        record.title = QString::fromUtf8(title);
    // The id is taken from the title, or "untitled" when there is none, so two items built with
    // the same title share an id.
    record.id = record.title.value_or(QStringLiteral("untitled"));
    record.projectDate = projectDate;
    record.createdAt = createdAt;
    return record;
}

/** English weeks that start on Sunday (US) or Monday (GB), seen from mid-2024. */
Context sundayFirst(QDateTime now = at(2024, 6, 1))
{
    // The default "now" of 1 June 2024 makes 2024 this year, so titles for 2024 dates carry no
    // year and any other year does.
    return {QLocale(QLocale::English, QLocale::UnitedStates), utc, now};
}

Context mondayFirst(QDateTime now = at(2024, 6, 1))
{
    return {QLocale(QLocale::English, QLocale::UnitedKingdom), utc, now};
}

// Sorting defaults to the project date; the cases that care about creation time pass createdDate
// explicitly.
AppSettings settings(ProjectGroupBy groupBy, ProjectSoryBy sortBy = ProjectSoryBy::projectDate)
{
    AppSettings record;
    record.projectGroupBy = groupBy;
    record.projectSoryBy = sortBy;
    return record;
}

// An absent title is listed as "-", which lets the search cases expect the untitled project by
// that mark.
QStringList titles(const QList<ProjectListItemModel> &projects)
{
    QStringList list;
    for (const ProjectListItemModel &p : projects)
        list.append(p.title.value_or(QStringLiteral("-")));
    return list;
}

/** "title: a, b | title: c" */
QString layout(const QList<ProjectListGroup> &groups)
{
    // A group with no title is shown as "(none)", the form both the ungrouped layout and the
    // undated section take.
    QStringList sections;
    for (const ProjectListGroup &group : groups)
        sections.append(group.groupTitle.value_or(QStringLiteral("(none)")) + QStringLiteral(": ")
                        + titles(group.projects).join(QStringLiteral(", ")));
    return sections.join(QStringLiteral(" | "));
}

// The query is matched inside titles without regard to case and without trimming: " " keeps only
// "Site plan B", the one title holding a space, and the untitled project survives only the empty
// query.
TEST(ProjectSearch, FiltersTitlesCaseInsensitivelyWithoutTrimming)
{
    const QList<ProjectListItemModel> all = {project("Site plan B"), project(nullptr), project("Depot"),
                                             project("Mill")};
    struct Case
    {
        const char *query;
        const char *kept;
    };
    const Case cases[] = {
        {"", "Site plan B,-,Depot,Mill"},
        {"PLAN", "Site plan B"},
        {" ", "Site plan B"},
        {"m", "Mill"},
        {"x", ""},
    };
    for (const Case &c : cases) {
        // The query is streamed into the failure message so a failing case names itself.
        EXPECT_EQ(titles(grouping::filterProjects(all, QString::fromUtf8(c.query))).join(QLatin1Char(',')),
                  QString::fromUtf8(c.kept))
            << c.query;
    }
}

TEST(ProjectGrouping, WeekTitlesFollowTheLocalesFirstDayAndShowTheYearOnlyOutsideThisYear)
{
    struct Case
    {
        QDateTime date;
        Context context;
        const char *title;
    };
    // Wednesday 6 March 2024 lies in Sunday 3 to Saturday 9 for the US locale and in Monday 4 to
    // Sunday 10 for GB; the year shows only when the week is outside the year of "now", and a week
    // across the year end shows both years on each side.
    const Case cases[] = {
        // Wednesday 6 March 2024.
        {at(2024, 3, 6), sundayFirst(), "Mar 3 - Mar 9"},
        {at(2024, 3, 6), mondayFirst(), "Mar 4 - Mar 10"},
        // The first day of a week belongs to it, the day before to the week before.
        {at(2024, 3, 4), mondayFirst(), "Mar 4 - Mar 10"},
        {at(2024, 3, 3), mondayFirst(), "Feb 26 - Mar 3"},
        {at(2024, 3, 3), sundayFirst(), "Mar 3 - Mar 9"},
        // Another year carries its year.
        {at(2019, 3, 6), mondayFirst(), "Mar 4 - Mar 10, 2019"},
        // A week across the year end, seen from either year.
        {at(2025, 12, 29), mondayFirst(at(2025, 6, 1)), "Dec 29, 2025 - Jan 4, 2026"},
        {at(2026, 1, 2), mondayFirst(at(2026, 6, 1)), "Dec 29, 2025 - Jan 4, 2026"},
    };
    // The date and locale name are printed on failure so the failing case can be told apart.
    for (const Case &c : cases) {
        EXPECT_EQ(grouping::groupTitle(c.date, ProjectGroupBy::week, c.context), QString::fromUtf8(c.title))
            << c.date.toString(Qt::ISODate).toStdString() << " " << c.context.locale.name().toStdString();
    }
}

TEST(ProjectGrouping, MonthTitlesUseTheLocalesMonthNames)
{
    const QDateTime march = at(2024, 3, 6);
    EXPECT_EQ(grouping::groupTitle(march, ProjectGroupBy::month, sundayFirst()), QStringLiteral("March 2024"));
    const Context german{QLocale(QLocale::German, QLocale::Germany), utc, at(2024, 6, 1)};
    // The German locale gives its own month name, so the title is built from the locale and not
    // from a fixed English list.
    EXPECT_EQ(grouping::groupTitle(march, ProjectGroupBy::month, german), QStringLiteral("März 2024"));
    // The calendar day is the time zone's: late on 31 March UTC is already April in Tokyo.
    const Context tokyo{QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone("Asia/Tokyo"), at(2024, 6, 1)};
    // 20:00 UTC on 31 March is 05:00 on 1 April in Tokyo, nine hours ahead, so the month is April.
    EXPECT_EQ(grouping::groupTitle(at(2024, 3, 31, 20), ProjectGroupBy::month, tokyo), QStringLiteral("April 2024"));

    // An absent date gives no title, and so does grouping by none, whatever the date.
    EXPECT_EQ(grouping::groupTitle(std::nullopt, ProjectGroupBy::month, sundayFirst()), std::nullopt);
    EXPECT_EQ(grouping::groupTitle(march, ProjectGroupBy::none, sundayFirst()), std::nullopt);
}

TEST(ProjectGrouping, SectionsAndOrderFollowTheSettings)
{
    const QDateTime now = at(2024, 6, 1);
    struct Case
    {
        const char *name;
        QList<ProjectListItemModel> projects;
        AppSettings settings;
        Context context;
        const char *layout;
    };
    // Cases traced: C on 20 March is newer than A on 5 March, so "C, A"; undated B sorts as now
    // (June) and heads the list in its own untitled section; the 2030 project is after now and
    // comes first, while equal dates and undated items keep the order they were given in.
    const Case cases[] = {
        {"ungrouped, newest created first",
         {project("A", {}, at(2024, 1, 1)), project("B", {}, at(2024, 3, 1)), project("C", {}, at(2024, 2, 1))},
         settings(ProjectGroupBy::none, ProjectSoryBy::createdDate), sundayFirst(now),
         "(none): B, C, A"},
        {"by month of the project date; an undated project counts as now",
         {project("A", at(2024, 3, 5)), project("B"), project("C", at(2024, 3, 20))},
         settings(ProjectGroupBy::month), sundayFirst(now),
         "(none): B | March 2024: C, A"},
        {"same span in two years: two sections",
         {project("Old", at(2019, 3, 6)), project("New", at(2024, 3, 6))},
         settings(ProjectGroupBy::week), mondayFirst(now),
         "Mar 4 - Mar 10: New | Mar 4 - Mar 10, 2019: Old"},
        {"sections newest first, by their first project",
         {project("Jan", at(2024, 1, 10)), project("May", at(2024, 5, 10)), project("Mar", at(2024, 3, 10))},
         settings(ProjectGroupBy::month), sundayFirst(now),
         "May 2024: May | March 2024: Mar | January 2024: Jan"},
        {"equal keys and undated projects keep the fetched order; the future comes first",
         {project("U1"), project("E1", at(2024, 2, 2)), project("U2"), project("E2", at(2024, 2, 2)),
          project("Future", at(2030, 1, 1))},
         settings(ProjectGroupBy::none), sundayFirst(now),
         "(none): Future, U1, U2, E1, E2"},
        {"grouping by creation time ignores the project date",
         {project("A", at(2024, 3, 5), at(2024, 4, 2)), project("B", at(2024, 4, 5), at(2024, 3, 2))},
         settings(ProjectGroupBy::month, ProjectSoryBy::createdDate), sundayFirst(now),
         "April 2024: A | March 2024: B"},
        {"no projects: no section", {}, settings(ProjectGroupBy::month), sundayFirst(now), ""},
    };
    for (const Case &c : cases) {
        // An empty QString query filters nothing, so only grouping and sorting shape the layout.
        EXPECT_EQ(layout(grouping::applyFilterAndGrouping(c.projects, QString(), c.settings, c.context)),
                  QString::fromUtf8(c.layout))
            << c.name;
    }
}

TEST(ProjectGrouping, ASearchThatMatchesNothingLeavesNoSection)
{
    const QList<ProjectListItemModel> projects = {project("Depot", at(2024, 3, 5))};
    // With no match, the result holds no group at all rather than one empty section.
    EXPECT_TRUE(grouping::applyFilterAndGrouping(projects, QStringLiteral("mill"), settings(ProjectGroupBy::none),
                                                 sundayFirst())
                    .isEmpty());
}

TEST(DateStyle, DatesFollowTheLocalesOrderAndWords)
{
    const QDate date(2024, 3, 5);
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale gb(QLocale::English, QLocale::UnitedKingdom);
    const QLocale de(QLocale::German, QLocale::Germany);
    // Each style follows the locale's own order and words, as the US, GB and German forms show.
    EXPECT_EQ(DateStyle::complete(date, us), QStringLiteral("Tuesday, March 5, 2024"));
    EXPECT_EQ(DateStyle::longStyle(date, us), QStringLiteral("March 5, 2024"));
    EXPECT_EQ(DateStyle::abbreviated(date, us), QStringLiteral("Mar 5, 2024"));
    EXPECT_EQ(DateStyle::longStyle(date, gb), QStringLiteral("5 March 2024"));
    EXPECT_EQ(DateStyle::abbreviated(date, gb), QStringLiteral("5 Mar 2024"));
    EXPECT_EQ(DateStyle::longStyle(date, de), QStringLiteral("5. März 2024"));
    // An invalid date formats to an empty string instead of a placeholder.
    EXPECT_TRUE(DateStyle::longStyle(QDate(), us).isEmpty());
}

} // namespace
} // namespace plumbrook
