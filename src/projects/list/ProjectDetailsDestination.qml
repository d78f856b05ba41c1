import QtQuick
import Plumbrook.Projects

// The details page the project list opens: the list's link hands the project over as `value`.
ProjectDetailsView {
    property var value
    projectId: value ? value.id : ""
}
