import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Plumbrook.Foundation
import Plumbrook.Ui
import Plumbrook.Issues
import Plumbrook.Photos
import Plumbrook.Settings
import Plumbrook.Backup

// The settings screen: every setting with its current value in one scrolling
// column. There is no save button: each change is stored at once. It owns the
// settings view model and hands it to the company details and issue
// identifiers pages.
Page {
    id: root

    property alias showCompanySettingsView: companyLink.isActive
    property alias showExportImportSettings: exportImportLink.isActive
    property alias showIdentifierSettingsView: identifierLink.isActive
    property alias showSignatureEditView: signatureSheet.isPresented
    property alias preparedForDialog: preparedForInput.isPresented
    property alias assingedToDialog: assignedToInput.isPresented
    property alias confirmDeleteSignature: deleteSignatureAlert.visible
    readonly property alias viewModel: viewModel
    readonly property bool hasSignature: String(viewModel.signatureImagePath).length > 0

    objectName: "settingsPage"
    title: "Settings"
    font.capitalization: Font.MixedCase

    SettingViewModel {
        id: viewModel
    }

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

    component PickerLabel: Label {
        textFormat: Text.PlainText
        font.pixelSize: 15
        Layout.leftMargin: 12
    }

    // One choice of the report size control: white and raised when it is the chosen one. A
    // push button rather than a checkable one, so that the keyboard presses it as any button
    // (ring, Return, Enter) and a click on the chosen one leaves it chosen.
    component SizeSegment: AbstractButton {
        id: segment

        property bool chosen: false

        width: 76
        height: 30
        Accessible.role: Accessible.RadioButton
        Accessible.checked: chosen

        background: Rectangle {
            radius: 7
            color: segment.chosen ? SystemColors.systemBackground : "transparent"
            border.width: segment.chosen ? 0.5 : 0
            border.color: SystemColors.segmentBorder
        }
        contentItem: Label {
            text: segment.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 13
            font.weight: segment.chosen ? Font.DemiBold : Font.Normal
        }
    }

    Flickable {
        id: scroller
        objectName: "settings_scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: content.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        FocusInView {
            flickable: scroller
        }

        ColumnLayout {
            id: content
            y: 16
            width: scroller.width
            spacing: 8

            SettingsCard {
                Layout.fillWidth: true
                Layout.maximumWidth: 700
                Layout.alignment: Qt.AlignHCenter

                SettingItemRowView {
                    objectName: "contact_us_row"
                    Layout.fillWidth: true
                    title: "Contact us"
                    value: ""
                    alignment: Qt.AlignVCenter
                    prefixIcon: "envelope"
                    suffixIcon: "chevron.right"
                    onClicked: {
                        if (!Utility.sendFeedback())
                            contactNotice.show("Contact us", Utility.noMailAppMessage, Utility.feedbackAddress)
                    }
                }
            }

            SettingsCard {
                Layout.fillWidth: true
                Layout.maximumWidth: 700
                Layout.alignment: Qt.AlignHCenter
                spacing: 12

                SettingItemRowView {
                    objectName: "company_details_row"
                    Layout.fillWidth: true
                    title: "Company details"
                    value: viewModel.hasCompanyDetails ? viewModel.companyDetails : "No info set"
                    alignment: Qt.AlignTop
                    onClicked: root.showCompanySettingsView = true
                }
                Divider {}

                SettingItemRowView {
                    objectName: "issue_identifiers_row"
                    Layout.fillWidth: true
                    title: "Issue Identifiers"
                    value: viewModel.identifierExample
                    alignment: Qt.AlignTop
                    onClicked: root.showIdentifierSettingsView = true
                }
                Divider {}

                SettingItemRowView {
                    objectName: "prepared_for_row"
                    Layout.fillWidth: true
                    title: "'Prepared For' Label"
                    value: viewModel.preparedForLabel
                    alignment: Qt.AlignTop
                    suffixIcon: "pencil.line"
                    onClicked: root.preparedForDialog = true
                }
                Divider {}

                SettingItemRowView {
                    objectName: "assigned_to_row"
                    Layout.fillWidth: true
                    title: "'Assigned To' Label"
                    value: viewModel.assignedToLabel
                    alignment: Qt.AlignTop
                    suffixIcon: "pencil.line"
                    onClicked: root.assingedToDialog = true
                }
                Divider {}

                RowLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 12

                    PickerLabel { text: "Group Project by" }
                    Item { Layout.fillWidth: true }
                    ComboBox {
                        objectName: "group_picker"
                        Layout.preferredWidth: 170
                        model: viewModel.projectGroupOptions
                        currentIndex: viewModel.projectGroupIndex
                        onActivated: (index) => viewModel.projectGroupBy = viewModel.projectGroupOptions[index]
                    }
                }
                Divider {}

                RowLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 12

                    PickerLabel { text: "Sort & group by" }
                    Item { Layout.fillWidth: true }
                    ComboBox {
                        objectName: "sort_picker"
                        Layout.preferredWidth: 170
                        model: viewModel.projectSortOptions
                        currentIndex: viewModel.projectSortIndex
                        onActivated: (index) => viewModel.projectSoryBy = viewModel.projectSortOptions[index]
                    }
                }
                Divider {}

                RowLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 12

                    PickerLabel {
                        text: "Report Template"
                        font.bold: true
                        color: SystemColors.label
                    }
                    Item { Layout.fillWidth: true }
                    ComboBox {
                        objectName: "template_picker"
                        Layout.preferredWidth: 170
                        model: viewModel.reportTemplates
                        currentIndex: viewModel.selectedReportTemplateIndex
                        onActivated: (index) => viewModel.selectedReportTemplateIndex = index
                    }
                }
                Divider {}

                RowLayout {
                    Layout.fillWidth: true
                    Layout.rightMargin: 12

                    PickerLabel {
                        text: "Report size"
                        font.bold: true
                        color: SystemColors.label
                    }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        objectName: "report_size_control"
                        Layout.preferredWidth: sizeRow.implicitWidth + 4
                        Layout.preferredHeight: 34
                        radius: 8
                        color: SystemColors.fill

                        Row {
                            id: sizeRow
                            anchors.centerIn: parent

                            SizeSegment {
                                objectName: "report_size_Small"
                                text: "Small"
                                chosen: viewModel.outputImageSize === 100
                                onClicked: viewModel.outputImageSize = 100
                            }
                            SizeSegment {
                                objectName: "report_size_Medium"
                                text: "Medium"
                                chosen: viewModel.outputImageSize === 200
                                onClicked: viewModel.outputImageSize = 200
                            }
                            SizeSegment {
                                objectName: "report_size_Large"
                                text: "Large"
                                chosen: viewModel.outputImageSize === 300
                                onClicked: viewModel.outputImageSize = 300
                            }
                        }
                    }
                }
                Divider {}

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12

                    Label {
                        Layout.alignment: Qt.AlignTop
                        text: "Signature"
                        font.pixelSize: 15
                        font.bold: true
                    }
                    Item { Layout.fillWidth: true }

                    Rectangle {
                        id: signatureBox
                        objectName: "signature_box"
                        Layout.preferredWidth: 150
                        Layout.preferredHeight: 150
                        radius: 4
                        color: NamedColors.signatureBoxFill

                        // The whole empty box is the button, for the mouse and the keyboard.
                        AbstractButton {
                            objectName: "signature_placeholder"
                            anchors.fill: parent
                            visible: !root.hasSignature
                            Accessible.name: "Signature"
                            onClicked: root.showSignatureEditView = true

                            contentItem: Item {
                                SystemImage {
                                    anchors.centerIn: parent
                                    name: "pencil.line"
                                    size: 50
                                    color: NamedColors.accentColor
                                }
                            }
                        }

                        AbstractButton {
                            objectName: "signature_image_button"
                            anchors.fill: parent
                            // The signature is cropped to its ink: a margin keeps its ends off the box's edges.
                            padding: 10
                            visible: root.hasSignature
                            onClicked: root.showSignatureEditView = true

                            contentItem: CustomImageView {
                                objectName: "signature_image"
                                url: viewModel.signatureImagePath
                                fillMode: Image.PreserveAspectFit
                                // Decoded at twice the size shown and scaled smoothly, so that thin strokes
                                // of a wide signature stay whole.
                                sourceSize.width: 2 * signatureBox.width
                            }
                        }

                        RowLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            anchors.bottom: parent.bottom
                            visible: root.hasSignature
                            spacing: 0

                            CircleSymbolButton {
                                objectName: "delete_signature_button"
                                symbol: "trash"
                                text: "Delete signature"
                                circleColor: NamedColors.overlayDeleteButton
                                onClicked: root.confirmDeleteSignature = true
                            }
                            Item { Layout.fillWidth: true }
                            CircleSymbolButton {
                                objectName: "edit_signature_button"
                                symbol: "pencil.line"
                                text: "Edit signature"
                                onClicked: root.showSignatureEditView = true
                            }
                        }
                    }
                }
                Divider {}

                SettingItemRowView {
                    objectName: "export_import_row"
                    Layout.fillWidth: true
                    title: "Export Import"
                    value: ""
                    alignment: Qt.AlignTop
                    onClicked: root.showExportImportSettings = true
                }
                Divider {}
            }

            Label {
                Layout.fillWidth: true
                Layout.maximumWidth: 700
                Layout.alignment: Qt.AlignHCenter
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                text: "You can customize the vocabulary of you reports by adding you company details and/or customizing other settings."
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: SystemColors.secondaryLabel
            }
        }
    }

    TextInputDialogView {
        id: preparedForInput
        objectName: "prepared_for_dialog"
        title: "'Prepared for' Label"
        text: viewModel.preparedForLabel
        onSaved: (text) => viewModel.saveWord(SettingViewModel.PreparedForLabel, text)
    }

    TextInputDialogView {
        id: assignedToInput
        objectName: "assigned_to_dialog"
        title: "'Assigned to' Label"
        text: viewModel.assignedToLabel
        onSaved: (text) => viewModel.saveWord(SettingViewModel.AssignedToLabel, text)
    }

    ConfirmDeleteDialog {
        id: deleteSignatureAlert
        objectName: "delete_signature_alert"
        title: "Confirm"
        message: "Your signature will be deleted parmanently?"
        onDeleteConfirmed: viewModel.removeSignature()
    }

    SignatureCaptureView {
        id: signatureSheet
        onSaved: (signature) => {
            viewModel.saveSignature(signature)
            root.showSignatureEditView = false
        }
        onCancelled: root.showSignatureEditView = false
    }

    ActiveNavigationLink {
        id: companyLink
        destination: Qt.resolvedUrl("CompanyDetailSettings.qml")
        pageProperties: ({ viewModel: viewModel })
    }

    ActiveNavigationLink {
        id: identifierLink
        destination: Qt.resolvedUrl("IdentifierSettingsView.qml")
        pageProperties: ({ viewModel: viewModel })
    }

    ActiveNavigationLink {
        id: exportImportLink
        destination: Component {
            ExportImportView {}
        }
    }

    NoticeDialog {
        id: contactNotice
        objectName: "contact_notice"
    }

    AlertToastModifier {
        objectName: "settings_toast"
        anchors.fill: parent
        toast: viewModel.toastMessage
        onFinished: viewModel.clearToast()
    }
}
