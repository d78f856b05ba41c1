import Plumbrook.Ui

// The feedback address, shown when there is no mail app to send it with.
NoticeDialog {
    objectName: "feedback_notice"
}
