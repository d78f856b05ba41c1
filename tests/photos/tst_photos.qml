import QtQuick
import QtQuick.Controls
import QtTest
import Qt.labs.platform as Platform
import Plumbrook.Ui
import Plumbrook.Photos
import PhotosTest

Item {
    id: top
    width: 390
    height: 844

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Page {
            Column {
                width: parent.width

                SnappingHorizontalScrollView {
                    id: strip
                    width: 390
                    height: 390 * 9 / 16
                }

                Row {
                    ImageSourceButton {
                        id: cameraButton
                        source: ImageSources.camera()
                        symbol: "camera"
                        text: "Camera"
                    }
                    ImageSourceButton {
                        id: importButton
                        source: ImageSources.photos(false)
                        symbol: "photo"
                        text: "Import"
                    }
                }
            }
        }
    }

    ImagePickerView {
        id: picker
    }

    SignalSpy {
        id: saveSpy
        target: strip
        signalName: "saveDrawing"
    }

    SignalSpy {
        id: pickedSpy
        target: picker
        signalName: "imagePicked"
    }

    Component {
        id: imageViewComponent
        CustomImageView {
            width: 40
            height: 40
        }
    }

    // Whether the picture's box named `name` is on screen: a state's box is made only in that state.
    function shown(view: Item, name: string): bool {
        for (let i = 0; i < view.children.length; ++i) {
            const child = view.children[i]
            if (child.objectName === name)
                return child.visible
            if (top.shown(child, name))
                return true
        }
        return false
    }

    TestCase {
        name: "CustomImageView"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function makeView(url) {
            const view = createTemporaryObject(imageViewComponent, top, url === undefined ? {} : { url: url })
            verify(view)
            return view
        }

        function loaded(url) {
            const view = makeView(url)
            tryCompare(view, "status", Image.Ready)
            return view
        }

        function colorAt(item) {
            return grabImage(item).pixel(item.width / 2, item.height / 2)
        }

        function test_noUrlShowsNotAvailableAndLoadsNothing_data() {
            return [ { tag: "undefined", url: undefined }, { tag: "null", url: null }, { tag: "empty", url: "" } ]
        }

        function test_noUrlShowsNotAvailableAndLoadsNothing(data) {
            const view = makeView(data.url)
            verify(top.shown(view, "image_not_available"))
            verify(!top.shown(view, "image_placeholder"))
            compare(view.status, Image.Null)
        }

        function test_aPictureThatCannotBeShownSaysSoInsteadOfSpinning_data() {
            return [
                { tag: "missing file", file: () => Fixture.fileUrl("missing.png"), warning: /Cannot open/ },
                { tag: "not a picture", file: () => Fixture.writeBytes("broken.jpeg", "not a jpeg at all"), warning: /.*/ }
            ]
        }

        function test_aPictureThatCannotBeShownSaysSoInsteadOfSpinning(data) {
            ignoreWarning(data.warning)
            const view = makeView(data.file())
            tryCompare(view, "status", Image.Error)
            const unavailable = findChild(view, "image_unavailable")
            verify(unavailable.visible)
            compare(unavailable.Accessible.name, "Photo unavailable")
            verify(!top.shown(view, "image_placeholder"), "no spinner left behind")
            verify(!top.shown(view, "image_not_available"))
        }

        function test_theSpinnerShowsOnlyWhileLoading() {
            const view = loaded(Fixture.writeSolid("shown.png", "red", 8, 8))
            verify(!top.shown(view, "image_placeholder"))
            verify(!top.shown(view, "image_unavailable"))
        }

        function test_versionQueryReloadsWhileTheSameUrlShowsTheCachedPicture() {
            const file = Fixture.writeSolid("thumb.png", "red", 8, 8)
            const first = loaded(Fixture.withVersion(file, "0"))
            verify(colorAt(first).r > 0.9)

            Fixture.writeSolid("thumb.png", "blue", 8, 8)
            const same = loaded(Fixture.withVersion(file, "0"))
            verify(colorAt(same).r > 0.9)

            const next = loaded(Fixture.withVersion(file, "1"))
            verify(colorAt(next).b > 0.9)
            verify(colorAt(next).r < 0.1)
        }

        function test_stretchedUnlessTheCallerFits() {
            const view = loaded(Fixture.writeSolid("wide.png", "green", 80, 20))
            compare(view.paintedWidth, 40)
            compare(view.paintedHeight, 40)
            view.fillMode = Image.PreserveAspectFit
            tryCompare(view, "paintedHeight", 10)
            compare(view.paintedWidth, 40)
        }
    }

    TestCase {
        name: "SnappingHorizontalScrollView"
        when: windowShown

        property var records: []

        function pageList() { return findChild(strip, "photo_strip_pages") }

        function initTestCase() {
            const a = Fixture.writeSolid("a.png", "red", 64, 48)
            const b = Fixture.writeSolid("b.png", "green", 48, 64)
            const bThumb = Fixture.withVersion(Fixture.writeSolid("b-thumb.png", "blue", 48, 64), "0")
            records = [
                Fixture.record("a", a, "", "Issue 1"),
                Fixture.record("b", b, bThumb, ""),
                Fixture.record("c", "", "", "A very long issue title that cannot possibly fit on one line of the strip's caption band"),
            ]
        }

        function init() {
            failOnWarning(/.*/)
            stack.pop(null, StackView.Immediate)
            strip.images = records
            pageList().currentIndex = 0
            saveSpy.clear()
        }

        // A page beside the visible one may still be made asynchronously, in the view's cache.
        function pageItem(index) {
            tryVerify(() => pageList().itemAtIndex(index) !== null)
            return pageList().itemAtIndex(index)
        }

        function test_framesFollowTheScreenWidth() {
            const frame = findChild(pageItem(0), "photo_strip_frame")
            compare(frame.width, 370.5)
            compare(frame.height, 219.375)
        }

        function test_dotsOnlyWithMoreThanOnePage() {
            const dots = findChild(strip, "photo_strip_page_dots")
            verify(dots.visible)
            compare(dots.count, 3)
            strip.images = [records[0]]
            verify(!dots.visible)
        }

        function test_theCurrentPhotographStandsOutAndManyReadAsACount() {
            const dots = findChild(strip, "photo_strip_page_dots")
            pageList().currentIndex = 1
            tryVerify(() => findChild(dots, "photo_strip_current_dot") !== null)
            const current = findChild(dots, "photo_strip_current_dot")
            compare(current.opacity, 1)
            verify(current.width > findChild(dots, "photo_strip_dot").width)
            verify(dots.width < strip.width)

            let many = []
            for (let i = 0; i < 21; ++i)
                many.push(Fixture.record("p" + i, records[0].location, "", "Issue " + (i + 1)))
            strip.images = many
            const counter = findChild(strip, "photo_strip_counter")
            tryVerify(() => counter.visible)
            verify(!dots.visible)
            pageList().currentIndex = 2
            compare(findChild(strip, "photo_strip_counter_text").text, "3 / 21")
            verify(counter.width < strip.width)

            strip.images = records
            pageList().currentIndex = 0
            tryVerify(() => pageList().itemAtIndex(0) !== null)
        }

        function test_aStripFilledWhenEmptyShowsItsFirstPage() {
            strip.images = []
            let many = []
            for (let i = 0; i < 21; ++i)
                many.push(Fixture.record("q" + i, records[0].location, "", "Issue " + (i + 1)))
            strip.images = many
            compare(pageList().currentIndex, 0)
            compare(findChild(strip, "photo_strip_counter_text").text, "1 / 21")
        }

        function test_aReorderKeepsThePlaceAndOtherChangesKeepThePhotograph() {
            pageList().currentIndex = 1
            strip.images = [records[1], records[0], records[2]]
            compare(pageList().currentIndex, 1, "the same place, now the other photograph")
            const added = Fixture.record("x", records[0].location, "", "Issue 0")
            strip.images = [added, records[1], records[0], records[2]]
            compare(pageList().currentIndex, 2, "the photograph that was showing")
        }

        function test_thumbnailIsPreferredAndCaptionsAreOneLine() {
            compare(String(findChild(pageItem(0), "photo_strip_picture").url), String(records[0].location))
            compare(String(findChild(pageItem(1), "photo_strip_picture").url), String(records[1].thumbLocation))
            compare(findChild(pageItem(1), "photo_strip_caption").text, "")
            compare(findChild(pageItem(0), "photo_strip_caption").text, "Issue 1")

            pageList().positionViewAtIndex(2, ListView.Beginning)
            const caption = findChild(pageItem(2), "photo_strip_caption")
            verify(caption.truncated)
            compare(caption.lineCount, 1)
            verify(top.shown(pageItem(2), "image_not_available"))
        }

        function test_tapOpensTheViewerAndSavedDrawingsComeBackWithTheRecord() {
            pageList().currentIndex = 1
            tryCompare(pageList(), "moving", false)
            tryVerify(() => pageList().contentX === 390)
            mouseClick(strip, strip.width / 2, strip.height / 2)
            compare(stack.depth, 2)
            const viewer = stack.currentItem
            compare(viewer.objectName, "full_screen_image_viewer")
            compare(viewer.value.id, "b")
            compare(strip.showImageViewer.id, "b")

            viewer.saveDrawing("{\"shapes\":[]}")
            compare(saveSpy.count, 1)
            compare(saveSpy.signalArguments[0][0].id, "b")
            compare(saveSpy.signalArguments[0][1], "{\"shapes\":[]}")
            viewer.saveDrawing(undefined)
            compare(saveSpy.signalArguments[1][1], undefined)

            stack.pop()
            compare(strip.showImageViewer, undefined)
            compare(stack.depth, 1)
        }

        function test_updatedRecordKeepsItsPageAndShowsTheNewPicture() {
            pageList().currentIndex = 1
            tryCompare(pageList(), "moving", false)
            const newThumb = Fixture.withVersion(records[1].thumbLocation, "1")
            strip.images = [records[0], Fixture.record("b", records[1].location, newThumb, ""), records[2]]
            compare(strip.currentIndex, 1)
            compare(String(findChild(pageItem(1), "photo_strip_picture").url), String(newThumb))

            // A reload without the first record keeps showing the same photograph.
            strip.images = [records[1], records[2]]
            compare(strip.currentIndex, 0)
            compare(strip.count, 2)
        }
    }

    TestCase {
        name: "ImagePicker"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
            pickedSpy.clear()
        }

        function openLibrary(isMultiple) {
            // Offscreen, each new widget dialog window warns that it cannot pass on its size limits.
            if (Qt.platform.pluginName === "offscreen")
                ignoreWarning("This plugin does not support propagateSizeHints()")
            picker.imageSource = ImageSources.photos(isMultiple)
            const dialog = findChild(picker, "image_picker_dialog")
            tryCompare(dialog, "visible", true)
            return dialog
        }

        function test_cameraButtonExplainsAMissingCamera() {
            if (ImageSources.cameraAvailable)
                skip("this machine has a camera")
            verify(cameraButton.unavailable)
            verify(!cameraButton.children[0].enabled)
            compare(cameraButton.Accessible.description, ImageSources.cameraUnavailableHint)
            verify(!importButton.unavailable)
            verify(importButton.children[0].enabled)
        }

        function test_cameraWithoutCameraOnlyCancels() {
            if (ImageSources.cameraAvailable)
                skip("this machine has a camera")
            picker.imageSource = ImageSources.camera()
            const sheet = findChild(picker, "image_picker_sheet")
            tryCompare(sheet, "opened", true)
            const hint = findChild(sheet.contentItem, "camera_unavailable_hint")
            verify(hint && hint.visible)
            mouseClick(findChild(sheet.contentItem, "camera_cancel"))
            tryCompare(sheet, "visible", false)
            compare(picker.imageSource, undefined)
            compare(pickedSpy.count, 0)
        }

        function test_libraryCancelDeliversAnEmptyListOnce_data() {
            return [
                { tag: "one", isMultiple: false, fileMode: Platform.FileDialog.OpenFile },
                { tag: "several", isMultiple: true, fileMode: Platform.FileDialog.OpenFiles },
            ]
        }

        function test_libraryCancelDeliversAnEmptyListOnce(data) {
            const dialog = openLibrary(data.isMultiple)
            compare(dialog.fileMode, data.fileMode)
            compare(dialog.nameFilters, ImageSources.imageNameFilters)
            dialog.reject()
            tryCompare(pickedSpy, "count", 1)
            compare(pickedSpy.signalArguments[0][0].count, 0)
            compare(pickedSpy.signalArguments[0][0].failedCount, 0)
            tryCompare(findChild(picker, "image_picker_sheet"), "visible", false)
            compare(picker.imageSource, undefined)
            // A marker queued now arrives after whatever was queued before it.
            let delivered = false
            Qt.callLater(() => { delivered = true })
            tryVerify(() => delivered)
            compare(pickedSpy.count, 1)
        }

        function test_acceptedFilesAreDecodedAndFailuresCounted() {
            const dialog = openLibrary(true)
            // The dialog closes, then reports what it accepted (the C++ picker test
            // selects in the real dialog).
            dialog.close()
            dialog.files = [
                Fixture.writeSolid("first.png", "red", 30, 20),
                Fixture.fileUrl("not-there.jpg"),
                Fixture.writeSolid("second.png", "blue", 31, 20),
            ]
            ignoreWarning(/Cannot decode picked image/)
            dialog.accepted()
            tryCompare(pickedSpy, "count", 1)
            const picked = pickedSpy.signalArguments[0][0]
            compare(picked.count, 2)
            compare(picked.failedCount, 1)
            tryCompare(findChild(picker, "image_picker_sheet"), "visible", false)
            compare(picker.imageSource, undefined)
        }
    }

    Component {
        id: viewerComponent
        ImageViewerRemote {
            width: 400
            height: 400
        }
    }

    TestCase {
        name: "ImageViewerRemote"
        when: windowShown

        function init() {
            failOnWarning(/.*/)
        }

        function test_fadesInAsItAppears() {
            const viewer = createTemporaryObject(viewerComponent, top)
            verify(viewer.opacity < 1)
            tryCompare(viewer, "opacity", 1, 1000)
        }

        // Fingers down, moved, one more added, lifted: the picture follows without a jump when
        // the number of fingers changes, and springs back to rest when they are all lifted.
        function test_aPinchFollowsTheFingersAndSpringsBack() {
            const viewer = createTemporaryObject(viewerComponent, top,
                                                 { imageURL: Fixture.writeSolid("pinch.png", "green", 80, 80) })
            const touch = touchEvent(viewer)
            touch.press(0, viewer, 100, 200).commit()
            touch.stationary(0).press(1, viewer, 300, 200).commit()
            verify(viewer.pinching)
            compare(viewer.anchorX, 0.5)
            compare(viewer.anchorY, 0.5)

            touch.stationary(0).move(1, viewer, 340, 200).commit()
            // The spread grew from 100 to 120 about a centre 20 further right.
            fuzzyCompare(viewer.zoom, 1.2, 1e-9)
            fuzzyCompare(viewer.offsetX, 20, 1e-9)
            fuzzyCompare(viewer.offsetY, 0, 1e-9)

            // A third finger moves the centre by (0, 40): the picture stays, and goes on from there.
            touch.stationary(0).stationary(1).press(2, viewer, 220, 320).commit()
            fuzzyCompare(viewer.offsetX, 20, 1e-9)
            fuzzyCompare(viewer.offsetY, 0, 1e-9)
            fuzzyCompare(viewer.zoom, 1.2, 1e-9)
            touch.move(0, viewer, 110, 210).move(1, viewer, 350, 210).move(2, viewer, 230, 330).commit()
            fuzzyCompare(viewer.offsetX, 30, 1e-9)
            fuzzyCompare(viewer.offsetY, 10, 1e-9)

            // Lifting one finger does not move it either.
            touch.move(0, viewer, 110, 210).move(1, viewer, 350, 210).release(2, viewer, 230, 330).commit()
            fuzzyCompare(viewer.offsetX, 30, 1e-9)
            fuzzyCompare(viewer.offsetY, 10, 1e-9)

            touch.release(0, viewer, 110, 210).release(1, viewer, 350, 210).commit()
            verify(!viewer.pinching)
            // At rest, all of them at once: the spring overshoots, so one value can pass its end
            // while the others still move.
            tryVerify(() => viewer.zoom === 1 && viewer.offsetX === 0 && viewer.offsetY === 0
                      && viewer.anchorX === 0.5 && viewer.dragX === 0, 3000)
        }

        function test_theWheelZoomsAboutThePointerAndADoubleTapTakesItBack() {
            const viewer = createTemporaryObject(viewerComponent, top,
                                                 { imageURL: Fixture.writeSolid("wheel.png", "blue", 80, 80) })
            mouseWheel(viewer, 100, 300, 0, 240)
            verify(viewer.zoom > 1)
            compare(viewer.anchorX, 0.25)
            compare(viewer.anchorY, 0.75)
            // It stays (a wheel has no release to spring back from) until a double tap. (The
            // test's mouse clicks are spaced to be no double click, so the taps are touches.)
            const touch = touchEvent(viewer)
            for (let tap = 0; tap < 2; ++tap) {
                touch.press(0, viewer, 200, 200).commit()
                touch.release(0, viewer, 200, 200).commit()
            }
            tryVerify(() => viewer.zoom === 1 && viewer.anchorX === 0.5, 3000)
        }
    }
}
