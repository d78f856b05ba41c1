import QtQuick
import Plumbrook.Projects

// The form the project list opens to edit a project: the list's link hands it over as `value`.
CreateOrEditProjectView {
    property var value
    projectId: value ? value.id : ""
}
