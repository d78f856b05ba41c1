import QtQuick
import QtQuick.Controls

// A label of one line, cut with an ellipsis to its width. A text of several lines shows its first
// line that holds anything, with an ellipsis when more follows. Qt 6.4 keeps the first elision of a one-line label
// whose text holds a line break, however wide the label grows; this label is never given one, so
// it elides afresh at every width.
Label {
    // The whole text; `text` is the line shown.
    property string fullText

    // Blank lines before the first words would show a row of nothing but the ellipsis.
    readonly property string words: fullText.replace(/^\s+/, "")
    readonly property int lineBreak: words.search(/[\n\r\u2028\u2029]/)

    text: lineBreak < 0 ? words
                        : words.slice(0, lineBreak) + (words.slice(lineBreak + 1).trim().length > 0 ? "…" : "")
    textFormat: Text.PlainText
    maximumLineCount: 1
    elide: Text.ElideRight
}
