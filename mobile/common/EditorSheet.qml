import QtQuick
import Kestrow

// A sheet that edits a working copy (`session`, with finished(), pickFinished() and dispose()).
// The ticker search is a page under the overlay: the sheet steps aside while it is up and comes
// back when it is gone; any other close ends the sheet and disposes of its copy.
BottomSheet {
    id: sheet
    property QtObject session
    property bool steppedAside: false
    property bool ended: false

    // Closes the sheet for the ticker search; it opens again when the pick is over.
    function stepAside() {
        steppedAside = true
        close()
    }

    onClosed: {
        if (steppedAside) return
        ended = true
        if (session) session.dispose()
    }
    Connections {
        target: sheet.session
        function onFinished() { sheet.close() }
        function onPickFinished() {
            sheet.steppedAside = false
            sheet.open()
        }
    }
}
