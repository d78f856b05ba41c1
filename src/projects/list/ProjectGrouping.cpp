/*
 * Turns a flat list of projects into sections for the project list. It filters by title, groups by
 * the calendar month or week of a date key, then orders newest first. applyFilterAndGrouping
 * chains these steps. The order matters: each section is sorted before sections are compared,
 * because a section ranks by its first project. A Context carries the locale, time zone and
 * current time, so results depend only on the arguments.
 */
#include "projects/list/ProjectGrouping.h"

#include <QHash>

#include <algorithm>

namespace plumbrook {

// Wraps each project in a QVariant so QML receives a plain list.
QVariantList ProjectListGroup::projectList() const
{
    QVariantList list;
    list.reserve(projects.size());
    for (const ProjectListItemModel &project : projects)
        list.append(QVariant::fromValue(project));
    return list;
}

namespace grouping {

namespace {

/** What a project is grouped under: a key that tells sections apart, and the title shown. */
struct GroupKey
{
    QString key; // empty for the untitled section
    std::optional<QString> title;
};

QDate calendarDay(const QDateTime &date, const Context &context)
{
    // The day is taken in the context's time zone, so a time near midnight UTC can fall on the
    // neighbouring calendar day.
    return date.toTimeZone(context.timeZone).date();
}

QString weekTitle(QDate start, QDate end, const Context &context)
{
    const QLocale &locale = context.locale;
    // The current year is read in the same time zone that buckets the days.
    const int thisYear = calendarDay(context.now, context).year();
    const QString shortFormat = QStringLiteral("MMM d");
    // With the current year Y: a week wholly in Y shows no year, a week wholly in one other year
    // shows it only after the end day, and a week crossing a year boundary shows it on both ends.
    if (start.year() == thisYear && end.year() == thisYear)
        return locale.toString(start, shortFormat) + QStringLiteral(" - ") + locale.toString(end, shortFormat);
    if (start.year() == end.year())
        return locale.toString(start, shortFormat) + QStringLiteral(" - ")
               + locale.toString(end, QStringLiteral("MMM d, yyyy"));
    const QString longFormat = QStringLiteral("MMM d, yyyy");
    return locale.toString(start, longFormat) + QStringLiteral(" - ") + locale.toString(end, longFormat);
}

GroupKey groupKey(const std::optional<QDateTime> &date, ProjectGroupBy groupBy, const Context &context)
{
    // No date, an invalid date, or grouping by none all give the empty key and no title, so such
    // projects share one untitled section.
    if (!date || !date->isValid())
        return {};
    switch (groupBy) {
    case ProjectGroupBy::none:
        return {};
    case ProjectGroupBy::month: {
        QString title = context.locale.toString(calendarDay(*date, context), QStringLiteral("MMMM yyyy"));
        // The prefix keeps month keys apart from week keys; a month is keyed by its localized
        // title.
        return {QStringLiteral("m:") + title, title};
    }
    case ProjectGroupBy::week: {
        const auto [start, end] = weekContaining(calendarDay(*date, context), context.locale);
        if (!start.isValid() || !end.isValid())
            return {};
        // The key is "w:" plus the first day as yyyy-MM-dd, which differs across years even when
        // the title leaves the year out.
        return {QStringLiteral("w:") + start.toString(Qt::ISODate), weekTitle(start, end, context)};
    }
    }
    return {};
}

QDateTime keyOrNow(const std::optional<QDateTime> &key, const QDateTime &now)
{
    // A missing or invalid date counts as now, so in a newest-first sort undated projects rank
    // with the newest.
    return key && key->isValid() ? *key : now;
}

} // namespace

Context Context::current()
{
    return {QLocale(), QTimeZone::systemTimeZone(), QDateTime::currentDateTimeUtc()};
}

QList<ProjectListItemModel> filterProjects(const QList<ProjectListItemModel> &projects, const QString &query)
{
    // The input is returned as is, including untitled projects, which any non-empty query drops.
    if (query.isEmpty())
        return projects;
    QList<ProjectListItemModel> kept;
    for (const ProjectListItemModel &project : projects) {
        if (project.title && project.title->contains(query, Qt::CaseInsensitive))
            kept.append(project);
    }
    return kept;
}

std::optional<QDateTime> dateKey(const ProjectListItemModel &project, ProjectSoryBy sortBy)
{
    return sortBy == ProjectSoryBy::projectDate ? project.projectDate : project.createdAt;
}

std::pair<QDate, QDate> weekContaining(QDate day, const QLocale &locale)
{
    if (!day.isValid())
        return {};
    const int firstDay = static_cast<int>(locale.firstDayOfWeek());
    // Days to step back to the week's first day. With a Monday start and a Sunday, (7 - 1 + 7) % 7
    // = 6; with a Sunday start and a Wednesday, (3 - 7 + 7) % 7 = 3.
    const int offset = (day.dayOfWeek() - firstDay + 7) % 7;
    const QDate start = day.addDays(-offset);
    return {start, start.addDays(6)};
}

std::optional<QString> groupTitle(const std::optional<QDateTime> &date, ProjectGroupBy groupBy, const Context &context)
{
    return groupKey(date, groupBy, context).title;
}

QList<ProjectListGroup> groupProjects(const QList<ProjectListItemModel> &projects, const AppSettings &settings,
                                      const Context &context)
{
    QList<ProjectListGroup> groups;
    QHash<QString, qsizetype> indexByKey;
    for (const ProjectListItemModel &project : projects) {
        const GroupKey key = groupKey(dateKey(project, settings.projectSoryBy), settings.projectGroupBy, context);
        // The first project seen for a key creates its section and records its index, so sections
        // keep their first-appearance order.
        auto found = indexByKey.constFind(key.key);
        if (found == indexByKey.constEnd()) {
            found = indexByKey.insert(key.key, groups.size());
            groups.append(ProjectListGroup{key.title, {}});
        }
        groups[*found].projects.append(project);
    }
    return groups;
}

bool projectDateIsNewer(const ProjectListItemModel &a, const ProjectListItemModel &b, const AppSettings &settings,
                        const QDateTime &now)
{
    return keyOrNow(dateKey(a, settings.projectSoryBy), now) > keyOrNow(dateKey(b, settings.projectSoryBy), now);
}

bool groupIsNewer(const ProjectListGroup &a, const ProjectListGroup &b, const AppSettings &settings,
                  const QDateTime &now)
{
    const auto firstKey = [&](const ProjectListGroup &group) {
        // An empty group ranks as now; otherwise, once sorted, the first project is the group's
        // newest.
        return group.projects.isEmpty() ? now : keyOrNow(dateKey(group.projects.constFirst(), settings.projectSoryBy), now);
    };
    return firstKey(a) > firstKey(b);
}

QList<ProjectListGroup> applyFilterAndGrouping(const QList<ProjectListItemModel> &projects, const QString &query,
                                               const AppSettings &settings, const Context &context)
{
    // Filtering runs first, so sections and their counts cover only matching projects.
    QList<ProjectListGroup> groups = groupProjects(filterProjects(projects, query), settings, context);
    for (ProjectListGroup &group : groups) {
        // Stable, so projects with equal date keys keep their input order.
        std::stable_sort(group.projects.begin(), group.projects.end(),
                         [&](const ProjectListItemModel &a, const ProjectListItemModel &b) {
                             return projectDateIsNewer(a, b, settings, context.now);
                         });
    }
    // This must run after the per-section sorts, since groupIsNewer reads each section's first
    // project.
    std::stable_sort(groups.begin(), groups.end(), [&](const ProjectListGroup &a, const ProjectListGroup &b) {
        return groupIsNewer(a, b, settings, context.now);
    });
    return groups;
}

} // namespace grouping
} // namespace plumbrook
