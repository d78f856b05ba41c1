import QtQuick
import QtQuick.Controls

// A label of one line, cut with an ellipsis to its width. A text of several lines shows its first
// line, with an ellipsis when more follows. Qt 6.4 keeps the first elision of a one-line label
// whose text holds a line break, however wide the label grows; this label is never given one, so
// it elides afresh at every width.
Label {
    // The whole text; `text` is the line shown.
    property string fullText

    readonly property int lineBreak: fullText.search(/[\n\r\u2028\u2029]/)

    text: lineBreak < 0 ? fullText
                        : fullText.slice(0, lineBreak) + (fullText.slice(lineBreak + 1).trim().length > 0 ? "…" : "")
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
}
