import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// The invitation to send feedback; a tap opens the feedback mail, or shows the
// address when there is no mail app.
Label {
    id: root

    objectName: "feedback_text"
    text: "We're dedicated to enhancing this app and welcome your feedback. If you spot any issues or have "
          + "suggestions, please let us know at " + Utility.feedbackAddress + ". Your input helps us improve!"
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: 13
    color: NamedColors.feedbackText
    Accessible.role: Accessible.Link

    TapHandler {
        onTapped: {
            if (Utility.sendFeedback())
                return
            notice.active = true
            const dialog = notice.item as NoticeDialog
            dialog.show("Contact us", Utility.noMailAppMessage, Utility.feedbackAddress)
        }
    }

    // Made, and its file read, when first needed, as the project list's delete alert.
    Loader {
        id: notice
        active: false
        source: "FeedbackNotice.qml"
    }
}
