import QtQuick
import Kestrow

// The studio's add-block, block-action and wrap sheets, opened whenever StudioSheets asks, also
// from a snack bar's action after the page that started the edit has moved on.
Item {
    AddBlockSheet { id: addBlock }
    BlockActionsSheet { id: actions }
    WrapSheet { id: wrap }

    Connections {
        target: StudioSheets
        function onAddBlockSheetRequested() { addBlock.open() }
        function onActionsSheetRequested() { actions.open() }
        function onWrapSheetRequested() { wrap.open() }
    }
}
