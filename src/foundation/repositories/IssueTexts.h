#pragma once

#include <QString>

namespace plumbrook {

/** An issue's three texts as its screen shows them. */
struct IssueTexts
{
    QString title;
    QString comment;
    QString assignee;

    friend bool operator==(const IssueTexts &, const IssueTexts &) = default;
};

} // namespace plumbrook
