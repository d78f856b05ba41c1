#pragma once

#include <QString>
#include <QStringList>

namespace plumbrook {

/** The template reports use when none is chosen, or the chosen one is gone. */
inline constexpr const char *defaultTemplateName = "modern";

/**
 * The folder the report templates ship in, with everything they reference: <prefix>/share/
 * plumbrook/report beside the app's <prefix>/bin, where they are installed and where the build
 * tree puts them too; $PLUMBROOK_REPORT_RESOURCES when that is set.
 */
QString reportResourceFolder();

/** The readable template of that base name, or empty (also for a name that is not a plain one). */
QString reportTemplatePath(const QString &templateName);

/** The base names of the "*.html" templates in the resource folder, in listing order. */
QStringList reportTemplateBaseNames();

} // namespace plumbrook
