import QtQuick
import QtQuick.Controls
import Plumbrook.Foundation

// The invitation to send feedback; a tap opens the feedback mail.
Label {
    id: root

    objectName: "feedback_text"
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
    font.pixelSize: 13
    color: NamedColors.feedbackText
    Accessible.role: Accessible.Link

    TapHandler {
        onTapped: Utility.sendFeedback()
    }
}
