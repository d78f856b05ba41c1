#pragma once

#include "foundation/records/ProjectListItemModel.h"
#include "foundation/settings/AppSettings.h"

#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

#include <optional>

namespace plumbrook {

/** One section of the project list: an optional title and its projects in display order. */
struct ProjectListGroup
{
    Q_GADGET
    QML_VALUE_TYPE(projectListGroup)
    Q_PROPERTY(QString groupTitle READ groupTitleText CONSTANT)
    Q_PROPERTY(bool hasTitle READ hasTitle CONSTANT)
    /** The projects as a list of projectListItemModel. */
    Q_PROPERTY(QVariantList projects READ projectList CONSTANT)

public:
    std::optional<QString> groupTitle;
    QList<ProjectListItemModel> projects;

    QString groupTitleText() const { return groupTitle.value_or(QString()); }
    bool hasTitle() const { return groupTitle.has_value(); }
    QVariantList projectList() const;

    friend bool operator==(const ProjectListGroup &, const ProjectListGroup &) = default;
};

/**
 * Filtering, grouping and ordering of the project list: pure functions of their inputs. The
 * locale gives month names and the first day of the week, the time zone the calendar day of a
 * date, and `now` stands in for a missing date and tells which year is the current one.
 */
namespace grouping {

struct Context
{
    QLocale locale;
    QTimeZone timeZone;
    QDateTime now;

    /** The device's locale and time zone, and the current time. */
    static Context current();
};

/** Case-insensitive substring match on the title; an empty query keeps every project. */
QList<ProjectListItemModel> filterProjects(const QList<ProjectListItemModel> &projects, const QString &query);

/** The date that groups and orders a project: its project date or its creation time. */
std::optional<QDateTime> dateKey(const ProjectListItemModel &project, ProjectSoryBy sortBy);

/** The first and last day of the week holding `day`; the week starts on the locale's first day. */
std::pair<QDate, QDate> weekContaining(QDate day, const QLocale &locale);

/**
 * The section title for a date: "MMMM yyyy" by month; "MMM d - MMM d" by week, with the year
 * added when the week is not wholly in the current year. None without a date or grouping.
 */
std::optional<QString> groupTitle(const std::optional<QDateTime> &date, ProjectGroupBy groupBy, const Context &context);

/**
 * The projects in sections, in the order each section first appears. Months are keyed by their
 * title, weeks by their first day, so weeks of different years never merge.
 */
QList<ProjectListGroup> groupProjects(const QList<ProjectListItemModel> &projects, const AppSettings &settings,
                                      const Context &context);

/** Whether `a` goes before `b`: its date key is later; a missing key counts as `now`. */
bool projectDateIsNewer(const ProjectListItemModel &a, const ProjectListItemModel &b, const AppSettings &settings,
                        const QDateTime &now);
/** Whether group `a` goes before `b`, by the date key of each group's first project. */
bool groupIsNewer(const ProjectListGroup &a, const ProjectListGroup &b, const AppSettings &settings,
                  const QDateTime &now);

/** Filter, group, then order projects and sections newest first (stable). */
QList<ProjectListGroup> applyFilterAndGrouping(const QList<ProjectListItemModel> &projects, const QString &query,
                                               const AppSettings &settings, const Context &context);

} // namespace grouping
} // namespace plumbrook

Q_DECLARE_METATYPE(plumbrook::ProjectListGroup)
