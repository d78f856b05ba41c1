/*
 * Declares lcReport, the category that report code logs its warnings under.
 */
#pragma once

#include <QLoggingCategory>

namespace plumbrook {

Q_DECLARE_LOGGING_CATEGORY(lcReport)

} // namespace plumbrook
