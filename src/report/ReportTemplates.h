#pragma once

#include <QString>
#include <QStringList>

namespace plumbrook {

/**
 * The folder the report templates ship in, with everything they reference. An installed app
 * finds it beside its executable's share folder; a build in the tree uses the source folder.
 */
QString reportResourceFolder();

/** The base names of the "*.html" templates in the resource folder, in listing order. */
QStringList reportTemplateBaseNames();

} // namespace plumbrook
