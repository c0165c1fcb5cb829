// Keyboard walks through a real scene, shared by the screens' tests: Tab once around every
// control, checking on the way that each focused control is shown (scrolled into every list and
// page around it) and, when it shows only an icon, has an accessible name and a tool tip.

function isButton(item) {
    return item.icon !== undefined && item.checkable !== undefined && item.pressed !== undefined
}

// Icon-only: a button with an icon whose label is empty, or drawn without it.
function isIconOnly(item) {
    return isButton(item) && String(item.icon.source) !== "" &&
           (item.text === "" || item.display === 1 /* AbstractButton.IconOnly */)
}

function describe(item) {
    if (!item) return "nothing"
    return (item.objectName || item.Accessible.name || item.text || String(item))
}

// The item lies inside every scrolling area that holds it (one pixel of slack).
function checkShown(tc, item) {
    if (!item.visible) tc.fail(describe(item) + " has focus but is hidden")
    for (let holder = item.parent; holder; holder = holder.parent) {
        if (holder.contentItem === undefined || holder.contentY === undefined || holder.flicking === undefined)
            continue
        const box = item.mapToItem(holder, 0, 0, item.width, item.height)
        // What lies over the list's ends (a title bar, a sheet) hides what is under it.
        const top = holder.coveredTop === undefined ? 0 : holder.coveredTop
        const bottom = holder.coveredBottom === undefined ? 0 : holder.coveredBottom
        if (box.height <= holder.height - top - bottom + 1) {
            tc.verify(box.y >= top - 1 && box.y + box.height <= holder.height - bottom + 1,
                      describe(item) + " is covered or out of view: " + box.y + " in " + top + " to " + (holder.height - bottom))
            continue
        }
        if (box.width <= holder.width + 1)
            tc.verify(box.x >= -1 && box.x + box.width <= holder.width + 1,
                      describe(item) + " is scrolled out of view sideways: " + box.x + " in " + holder.width)
        if (box.height <= holder.height + 1)
            tc.verify(box.y >= -1 && box.y + box.height <= holder.height + 1,
                      describe(item) + " is scrolled out of view: " + box.y + " in " + holder.height)
    }
}

function checkNamed(tc, item) {
    if (!isIconOnly(item)) return
    tc.verify(item.Accessible.name !== "", describe(item) + " shows only an icon and has no accessible name")
    tc.verify(item.ToolTip.text !== "", describe(item) + " shows only an icon and has no tool tip")
}

// One Tab press, and the moment a person leaves before the next: lists make the rows scrolled
// near the view in the background.
function tab(tc, key) {
    tc.keyClick(key === undefined ? Qt.Key_Tab : key)
    tc.wait(20)
}

// Presses Tab until focus comes back to where the walk began (or maxPresses), checking every
// stop; returns the focused items in order.
function around(tc, window, maxPresses) {
    const stops = []
    for (let i = 0; i < maxPresses; ++i) {
        tab(tc)
        const item = window.activeFocusItem
        tc.verify(item, "Tab left nothing focused")
        if (stops.length > 0 && item === stops[0]) return stops
        checkShown(tc, item)
        checkNamed(tc, item)
        stops.push(item)
    }
    return stops
}

// Presses Tab until the focused item satisfies wanted; fails after maxPresses.
function tabTo(tc, window, wanted, maxPresses, what) {
    for (let i = 0; i < maxPresses; ++i) {
        tab(tc)
        const item = window.activeFocusItem
        if (item) {
            checkShown(tc, item)
            checkNamed(tc, item)
        }
        if (item && wanted(item)) return item
    }
    tc.fail("Tab never reached " + what)
    return null
}

function named(name) {
    return item => item.objectName === name
}

// The item of that name anywhere under an item or a popup, through child items (delegates made
// by repeaters and loaders are no object children).
function find(under, name) {
    if (!under) return null
    if (under.objectName === name) return under
    const children = under.children !== undefined && under.contentItem === undefined ? under.children
                   : under.contentItem !== undefined && under.contentItem !== null && under.children === undefined ? [under.contentItem]
                   : under.children
    if (under.contentItem !== undefined && under.contentItem !== null && under.x === undefined) {
        const found = find(under.contentItem, name)
        if (found) return found
    }
    if (!children) return null
    for (let i = 0; i < children.length; ++i) {
        const found = find(children[i], name)
        if (found) return found
    }
    return null
}
