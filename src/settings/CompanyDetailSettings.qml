import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues
import Plumbrook.Photos
import Plumbrook.Settings

// The company name and auditor name the report prints, and the company logo:
// picked from the library, shown in its box, removed after a confirmation
// (the file stays on disk). Every change is stored at once.
Page {
    id: root

    required property SettingViewModel viewModel
    // The open logo picker's source (an ImageSource), or undefined.
    property alias activePicker: picker.imageSource
    property alias confirmDeleteLogo: deleteLogoAlert.visible
    property alias showCompanyNameInput: companyNameInput.isPresented
    property alias showAuditorNameInput: auditorNameInput.isPresented
    readonly property bool hasLogo: String(viewModel.companyLogoUrl).length > 0

    objectName: "companyDetailsPage"
    title: "Company Details"
    font.capitalization: Font.MixedCase

    background: Rectangle {
        color: NamedColors.windowBackground
    }

    header: NavigationBar {
        title: root.title
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        Layout.preferredHeight: 1
        color: SystemColors.border
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 24
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusInView {
            flickable: scroller
        }

        ColumnLayout {
            id: content
            y: 8
            width: scroller.width
            spacing: 8

            SettingsCard {
                Layout.fillWidth: true
                Layout.maximumWidth: 700
                Layout.alignment: Qt.AlignHCenter
                spacing: 8
                bottomPadding: 16

                SettingItemRowView {
                    objectName: "company_name_row"
                    Layout.fillWidth: true
                    title: "Company Name"
                    value: root.viewModel.hasCompanyName ? root.viewModel.companyName : "Click to set"
                    alignment: Qt.AlignTop
                    suffixIcon: "pencil"
                    onClicked: root.showCompanyNameInput = true
                }
                Divider {}
                SettingItemRowView {
                    objectName: "auditor_name_row"
                    Layout.fillWidth: true
                    title: "Auditor Name"
                    value: root.viewModel.hasAuditorName ? root.viewModel.auditorName : "Click to set"
                    alignment: Qt.AlignTop
                    suffixIcon: "pencil"
                    onClicked: root.showAuditorNameInput = true
                }
                Divider {}

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    spacing: 8

                    Label {
                        text: "Company Logo"
                        font.pixelSize: 15
                        font.bold: true
                    }

                    Item {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 150

                        Rectangle {
                            objectName: "logo_box"
                            anchors.horizontalCenter: parent.horizontalCenter
                            width: 150
                            height: 150
                            radius: 4
                            clip: true
                            color: NamedColors.inputFill

                            SystemImage {
                                objectName: "logo_placeholder"
                                anchors.centerIn: parent
                                visible: !root.hasLogo
                                name: "lasso.badge.sparkles"
                                size: 50
                                color: NamedColors.accentColor
                            }

                            CustomImageView {
                                objectName: "logo_image"
                                anchors.fill: parent
                                visible: root.hasLogo
                                url: root.viewModel.companyLogoUrl
                                fillMode: Image.PreserveAspectFit
                            }

                            CircleSymbolButton {
                                objectName: "pick_logo_button"
                                anchors.right: parent.right
                                anchors.bottom: parent.bottom
                                symbol: "photo"
                                text: "Choose logo"
                                onClicked: root.activePicker = ImageSources.photos(false)
                            }

                            CircleSymbolButton {
                                objectName: "delete_logo_button"
                                anchors.right: parent.right
                                anchors.top: parent.top
                                visible: root.hasLogo
                                symbol: "trash"
                                text: "Delete logo"
                                circleColor: NamedColors.overlayDeleteButton
                                onClicked: root.confirmDeleteLogo = true
                            }
                        }
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                Layout.maximumWidth: 700
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: "Logo image will be included in the report. If you don't want to add logo to report just simply remove it from here."
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: SystemColors.secondaryLabel
            }
        }
    }

    ImagePickerView {
        id: picker
        objectName: "logo_picker"
        onImagePicked: (picked) => root.viewModel.saveCompanyLogo(picked)
    }

    TextInputDialogView {
        id: companyNameInput
        objectName: "company_name_dialog"
        title: "Company name"
        text: root.viewModel.companyName
        onSaved: (text) => root.viewModel.saveCompanyName(text)
    }

    TextInputDialogView {
        id: auditorNameInput
        objectName: "auditor_name_dialog"
        title: "Auditor name"
        text: root.viewModel.auditorName
        onSaved: (text) => root.viewModel.saveAuditorName(text)
    }

    ConfirmDeleteDialog {
        id: deleteLogoAlert
        objectName: "delete_logo_alert"
        title: "Confirm"
        message: "Company logo will be removed parmanently?"
        onDeleteConfirmed: root.viewModel.removeCompanyLogo()
    }

    AlertToastModifier {
        objectName: "settings_toast"
        anchors.fill: parent
        toast: root.viewModel.toastMessage
        onFinished: root.viewModel.clearToast()
    }
}
