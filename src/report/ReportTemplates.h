#pragma once

#include <QString>
#include <QStringList>

namespace plumbrook {

/** The template reports use when none is chosen, or the chosen one is gone. */
inline constexpr const char *defaultTemplateName = "modern";

/**
 * The folder the report templates ship in, with everything they reference. An installed app
 * finds it beside its executable's share folder; a build in the tree uses the source folder.
 */
QString reportResourceFolder();

/** The base names of the "*.html" templates in the resource folder, in listing order. */
QStringList reportTemplateBaseNames();

} // namespace plumbrook
