.pragma library

// A field of a strategy card's row, or an empty one: a card whose row has gone away (the list
// rebuilt under a search) still evaluates its bindings once more before it is destroyed.
function field(row, name) {
    if (row && row[name] !== undefined) return row[name]
    return name === "values" ? [] : name === "open" || name === "hasFigures" ? false
         : name === "gain" ? true : ""
}
