import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation
import Plumbrook.Ui

// The invitation to send feedback; a tap opens the feedback mail, or shows the
// address when there is no mail app.
Label {
    id: root

    objectName: "feedback_text"
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: 13
    color: NamedColors.feedbackText
    Accessible.role: Accessible.Link

    TapHandler {
        onTapped: {
            if (!Utility.sendFeedback())
                notice.show("Contact us", Utility.noMailAppMessage, Utility.feedbackAddress)
        }
    }

    NoticeDialog {
        id: notice
        objectName: "feedback_notice"
    }
}
