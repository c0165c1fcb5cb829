/*
 * Turns a strategy tree into one English sentence made of parts, and writes a user's change to one
 * of those parts back into the tree. describeStrategy walks the tree through _hold and _node,
 * which call each other for nested blocks and collect their output in a Sentence. A part that can
 * be edited carries the JSON node it was read from and, apart from ticker lists, the key.
 * applyEdit needs nothing else to find the place to change, so it takes a part of an earlier
 * description together with the typed text.
 */
#include "plain_language.h"

#include "numbers.h"
#include "text.h"

#include <algorithm>
#include <array>

namespace kestrow {

using json::Array;
using json::Object;
using json::Value;

Part::Part(std::string text, PartKind kind, std::optional<Object> node,
           std::optional<std::string> key, std::optional<std::string> label)
    : text_(std::move(text)), kind_(kind), node_(std::move(node)), key_(std::move(key)),
      label_(std::move(label)) {}

// Square brackets mark what is not plain text, so a tree holding one asset SPY reads "Hold [SPY]."
// in describeStrategyText.
std::string Part::toString() const {
    return kind_ == PartKind::text ? text_ : "[" + text_ + "]";
}

namespace {

// ---- shared helpers ----

constexpr const char* kApostropheS = "\u2019s ";

// A missing or non-text "step" matches nothing instead of failing; _node then treats such a block
// as a plain container of its children.
bool isStep(const Object& node, std::string_view step) {
    const Value* s = node.find("step");
    return s && s->isString() && s->asString() == step;
}

bool isAsset(const Object& node) {
    return isStep(node, "asset");
}

// Only object entries of "children" are blocks; the sentence is a view and never fails on a
// malformed list.
std::vector<Object> blocksOf(const Object& node) {
    std::vector<Object> blocks;
    const Value* list = node.find("children");
    if (!list || !list->isArray()) return blocks;
    for (const Value& v : list->asArray())
        if (v.isObject()) blocks.push_back(v.asObject());
    return blocks;
}

// A value shown in the sentence; a missing or null one shows as "?".
std::string shown(const Object& node, std::string_view key) {
    const Value* v = node.find(key);
    return !v || v->isNull() ? "?" : json::textOf(*v);
}

// Samples may hold a JSON list of tickers as the text of one asset.
std::string _tickerOf(const Object& asset) {
    const std::string ticker = shown(asset, "ticker");
    // The first character decides whether a parse is tried: ["SPY","QQQ"] is shown as "SPY QQQ",
    // with the items' case unchanged, while an ordinary ticker skips the parser and is
    // upper-cased.
    if (ticker.starts_with("[")) {
        try {
            const Value list = json::parse(ticker);
            if (list.isArray()) {
                std::vector<std::string> items;
                for (const Value& item : list.asArray())
                    items.push_back(json::textOf(item));
                return text::joined(items, " ");
            }
        } catch (const FormatError&) {
            // not a list after all: shown as an ordinary ticker below
        }
    }
    return text::upperAscii(ticker);
}

// How an indicator reads in the sentence. "{n}" in the words is where _measure puts the number of
// days; percent tells _condition to show a fixed threshold with "%".
struct Measure {
    const char* key;
    const char* words;
    bool percent;
};

// The array size must match the number of rows: a larger one would leave rows with a null key,
// which measureFor would then compare.
constexpr std::array<Measure, 9> kMeasures{{
    {"cumulative-return", "{n}-day return", true},
    {"moving-average-price", "{n}-day average price", false},
    {"exponential-moving-average-price", "{n}-day exponential average price", false},
    {"current-price", "price", false},
    {"relative-strength-index", "{n}-day RSI", false},
    {"max-drawdown", "{n}-day max drawdown", true},
    {"standard-deviation-return", "{n}-day volatility", true},
    {"standard-deviation-price", "{n}-day price volatility", false},
    {"moving-average-return", "{n}-day average return", true},
}};

// The result points into the constant table, so it stays valid for the whole run; nullptr means an
// indicator without a row, which callers must handle.
const Measure* measureFor(std::string_view fn) {
    for (const Measure& m : kMeasures)
        if (fn == m.key) return &m;
    return nullptr;
}

// An unknown comparator is shown as it stands, so a missing one appears as the "?" that shown
// gave.
std::string comparatorWords(const std::string& comparator) {
    if (comparator == "gt") return "is above";
    if (comparator == "gte") return "is at or above";
    if (comparator == "lt") return "is below";
    if (comparator == "lte") return "is at or below";
    return comparator;
}

// ---- building the sentence ----

class Sentence {
public:
    std::vector<Part> parts;

    void say(std::string text) { parts.emplace_back(std::move(text)); }
    void add(Part part) { parts.push_back(std::move(part)); }
    void append(std::vector<Part> more) {
        for (auto& p : more)
            parts.push_back(std::move(p));
    }

    // Looks at text parts only, since the semicolons that separate clauses are added with say; one
    // inside a ticker or value does not count.
    bool hasSemicolon() const {
        return std::any_of(parts.begin(), parts.end(), [](const Part& p) {
            return p.kind() == PartKind::text && p.text().find(';') != std::string::npos;
        });
    }

    // Children whose own sentence has clauses get brackets, so the reader can tell where a
    // branch ends.
    void bracketed(Sentence child) {
        const bool enclose = child.hasSemicolon();
        if (enclose) say("(");
        append(std::move(child.parts));
        if (enclose) say(")");
    }
};

// Declared ahead because blocks nest: _hold calls _node for a child block, and _node calls _hold
// for a block that only groups others.
void _node(Sentence& s, const Object& node);
void _hold(Sentence& s, const std::vector<Object>& kids, const Object& holder);

Part tickerPart(const Object& asset) {
    return Part(_tickerOf(asset), PartKind::ticker, asset, "ticker", "Ticker");
}

// Writes one indicator with its look-back as the editable number. With 14 under daysKey,
// "relative-strength-index" becomes "14-day RSI", and an unlisted "some-index" becomes "some index
// over 14 days". The key is passed in because the left side, the right side and the ranking each
// keep their days under a different one.
void _measure(Sentence& s, const Object& node, const std::string& fn, const char* daysKey) {
    const Measure* m = measureFor(fn);
    std::string words;
    if (m) {
        words = m->words;
    } else {
        words = fn;
        std::replace(words.begin(), words.end(), '-', ' ');
        words += " over {n} days";
    }
    const auto at = words.find("{n}");
    // Words without a placeholder, as for "current-price", have no days to edit and are added as
    // plain text.
    if (at == std::string::npos) {
        s.say(words);
        return;
    }
    // The 3 is the length of "{n}".
    words.replace(at, 3, shown(node, daysKey));
    s.add(Part(words, PartKind::number, node, daysKey, "Days to look back"));
}

// Needs at least one child, which _hold ensures by dealing with an empty list first. _inverseVol
// may also pass groups among the assets, hence the "?" entries.
void _assets(Sentence& s, const std::vector<Object>& kids, const Object& holder) {
    s.say("hold ");
    if (kids.size() == 1) {
        // Only an asset has a ticker to edit; a lone group or If shows as "?".
        if (isAsset(kids[0]))
            s.add(tickerPart(kids[0]));
        else
            s.say("?");
        return;
    }
    std::vector<std::string> tickers;
    for (const Object& k : kids)
        tickers.push_back(isAsset(k) ? _tickerOf(k) : "?");
    // Several tickers form one part that carries the holder and no key, because editing it
    // rewrites the holder's list of children and not a single field.
    s.add(Part(text::joined(tickers, " "), PartKind::tickers, holder, std::nullopt, "Tickers"));
}

void _inverseVol(Sentence& s, const std::vector<Object>& kids, const Object& holder) {
    _assets(s, kids, holder);
    s.say(", weighted so the less volatile get more, over the last ");
    s.add(Part(shown(holder, "window-days") + " days", PartKind::number, holder, "window-days",
               "Days to look back"));
}

// Reads "num" as the percentage to show. A weight that is missing or not an object gives "?%", and
// the part stays editable so that editWeight can create one.
Part weightPiece(const Object& child) {
    const Value weight = child.get("weight");
    const std::string num = weight.isObject() ? shown(weight.asObject(), "num") : "?";
    return Part(num + "%", PartKind::number, child, "weight", "Weight (%)");
}

// Assets alone give "hold SPY 60%, TLT 40%". With other blocks among several children it becomes
// "split the money: 60% to hold SPY; 40% to (...)", each child in its own Sentence so that
// bracketed can judge it alone.
void _specified(Sentence& s, const std::vector<Object>& kids) {
    if (std::all_of(kids.begin(), kids.end(), isAsset)) {
        s.say("hold ");
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i) s.say(", ");
            s.add(tickerPart(kids[i]));
            s.say(" ");
            s.add(weightPiece(kids[i]));
        }
        return;
    }
    // A lone block that is not an asset is described without its weight, as there is nothing to
    // split with.
    if (kids.size() == 1) {
        _node(s, kids[0]);
        return;
    }
    s.say("split the money: ");
    for (std::size_t i = 0; i < kids.size(); ++i) {
        if (i) s.say("; ");
        s.add(weightPiece(kids[i]));
        s.say(" to ");
        Sentence child;
        _node(child, kids[i]);
        s.bracketed(std::move(child));
    }
}

// Writes for example "SPY’s price is above its 200-day average price", or "SPY’s 10-day return is
// above 5%" for a fixed value.
void _condition(Sentence& s, const Object& branch) {
    const std::string lhs = text::upperAscii(shown(branch, "lhs-val"));
    s.add(Part(lhs, PartKind::ticker, branch, "lhs-val", "Ticker"));
    s.say(kApostropheS);
    const std::string lhsFn = shown(branch, "lhs-fn");
    _measure(s, branch, lhsFn, "lhs-window-days");
    s.say(" " + comparatorWords(shown(branch, "comparator")) + " ");
    if (branch.get("rhs-fixed-value?").isTrue()) {
        // The unit of a fixed threshold follows the left-hand indicator: 5 shows as "5%" against a
        // cumulative return, but 30 as "30" against an RSI.
        const Measure* m = measureFor(lhsFn);
        const bool percent = m && m->percent;
        s.add(Part(shown(branch, "rhs-val") + (percent ? "%" : ""), PartKind::value, branch,
                   "rhs-val", percent ? "Threshold (%)" : "Threshold"));
        return;
    }
    const std::string rhs = text::upperAscii(shown(branch, "rhs-val"));
    // Both sides are upper-cased before this test, so "spy" against "SPY" still reads as "its".
    if (rhs == lhs) {
        s.say("its ");
    } else {
        s.add(Part(rhs, PartKind::ticker, branch, "rhs-val", "Ticker"));
        s.say(kApostropheS);
    }
    _measure(s, branch, shown(branch, "rhs-fn"), "rhs-window-days");
}

// Conditions are written in list order and chained with "; otherwise, ", whatever the position of
// the else branch in the list. Of several else branches only the first is described.
void _if(Sentence& s, const Object& node) {
    std::vector<Object> thens, elses;
    for (const Object& b : blocksOf(node))
        (b.get("is-else-condition?").isTrue() ? elses : thens).push_back(b);
    for (std::size_t i = 0; i < thens.size(); ++i) {
        if (i) s.say("; otherwise, ");
        s.say("if ");
        _condition(s, thens[i]);
        s.say(", ");
        Sentence branch;
        _hold(branch, blocksOf(thens[i]), thens[i]);
        // Another clause follows this branch, so a nested If inside it must be enclosed. The else
        // branch below comes last and needs no brackets of its own; if this whole If is nested,
        // its semicolon makes the outer bracketed call enclose it.
        s.bracketed(std::move(branch));
    }
    s.say("; otherwise, ");
    if (elses.empty())
        s.say("hold cash");
    else
        _hold(s, blocksOf(elses[0]), elses[0]);
}

// A flag that is on unless it is explicitly false.
bool notFalse(const Object& node, std::string_view key) {
    // Missing, null and non-boolean values all count as on, so has must still confirm that the
    // matching field is there.
    const Value* v = node.find(key);
    return !(v && v->isBool() && !v->asBool());
}

bool has(const Object& node, std::string_view key) {
    const Value* v = node.find(key);
    return v && !v->isNull();
}

// Writes for example "rank SPY QQQ (and 1 other group) by 10-day return and hold the top 2,
// weighted equally".
void _filter(Sentence& s, const Object& filter) {
    const auto kids = blocksOf(filter);
    const bool sorts = notFalse(filter, "sort-by?") && has(filter, "sort-by-fn");
    const bool selects = notFalse(filter, "select?") && has(filter, "select-n");
    // Without a ranking the selection is ignored too, and the children are described as an equally
    // weighted group.
    if (!sorts) {
        _hold(s, kids, filter);
        return;
    }
    s.say("rank ");
    std::vector<std::string> tickers;
    std::size_t others = 0;
    for (const Object& k : kids) {
        if (isAsset(k))
            tickers.push_back(_tickerOf(k));
        else
            ++others;
    }
    s.add(Part(text::joined(tickers, " "), PartKind::tickers, filter, std::nullopt, "Tickers"));
    if (others > 0)
        s.say(" (and " + std::to_string(others) + " other group" + (others == 1 ? "" : "s") + ")");
    s.say(" by ");
    _measure(s, filter, shown(filter, "sort-by-fn"), "sort-by-window-days");
    if (!selects) {
        s.say(" and hold them all, weighted equally");
        return;
    }
    s.say(" and hold the ");
    const std::string n = shown(filter, "select-n");
    // Any value other than "bottom", a missing one included, reads as "top".
    const bool bottom = json::textOf(filter, "select-fn") == "bottom";
    s.add(Part((bottom ? "bottom " : "top ") + n, PartKind::number, filter, "select-n",
               "How many to hold"));
    // Compared as text; a single holding has nothing to be weighted against.
    if (n != "1") s.say(", weighted equally");
}

void _node(Sentence& s, const Object& node) {
    if (isAsset(node)) {
        s.say("hold ");
        s.add(tickerPart(node));
    } else if (isStep(node, "filter")) {
        _filter(s, node);
    } else if (isStep(node, "if")) {
        _if(s, node);
    } else {
        _hold(s, blocksOf(node), node);
    }
}

// The order of the tests matters. The empty case comes first because the helpers expect at least
// one child, and the two weighting steps come before the all-assets test, which would otherwise
// describe their assets as equally weighted.
void _hold(Sentence& s, const std::vector<Object>& kids, const Object& holder) {
    if (kids.empty()) {
        s.say("hold cash");
    } else if (isStep(holder, "wt-cash-specified")) {
        _specified(s, kids);
    } else if (isStep(holder, "wt-inverse-vol")) {
        _inverseVol(s, kids, holder);
    } else if (std::all_of(kids.begin(), kids.end(), isAsset)) {
        _assets(s, kids, holder);
        if (kids.size() >= 2) s.say(", weighted equally");
    } else if (kids.size() == 1) {
        // A group around a single block adds nothing to the sentence, so the block is described
        // directly.
        _node(s, kids[0]);
    } else {
        s.say("split the money equally " + std::to_string(kids.size()) + " ways: ");
        for (std::size_t i = 0; i < kids.size(); ++i) {
            if (i) s.say("; ");
            s.say("(" + std::to_string(i + 1) + ") ");
            Sentence child;
            _node(child, kids[i]);
            s.bracketed(std::move(child));
        }
    }
}

// ---- applying an edit ----

// ^[A-Z][A-Z0-9.\-]*$
bool looksLikeTicker(std::string_view t) {
    // Lower case is refused, so callers upper-case the typed text first.
    if (t.empty() || t.front() < 'A' || t.front() > 'Z') return false;
    return std::all_of(t.begin(), t.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
    });
}

// Runs of separators and those at either end yield no empty pieces: "SPY, QQQ;;TLT " gives SPY,
// QQQ and TLT.
std::vector<std::string> tickerPieces(std::string_view text) {
    std::vector<std::string> pieces;
    std::string current;
    for (char c : text) {
        const bool separator = c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' ||
                               c == '\r' || c == '\f' || c == '\v';
        if (!separator) {
            current += c;
        } else if (!current.empty()) {
            pieces.push_back(std::move(current));
            // A moved-from string has an unspecified content, so it must be cleared before the
            // next piece is collected.
            current.clear();
        }
    }
    if (!current.empty()) pieces.push_back(std::move(current));
    return pieces;
}

// Like the other edit functions, returns nullopt on success or a message for the user, and checks
// the input before changing the node.
std::optional<std::string> editValue(Object node, const std::string& key, std::string_view text) {
    std::string cleaned;
    for (char c : text)
        if (c != '%' && c != '$') cleaned += c;
    // Trimmed again because removing a sign can expose a space: "5 %" leaves "5 ". The text is
    // stored as typed, so "$1.50" becomes "1.50", with its last zero kept.
    const std::string_view number = text::trim(cleaned);
    if (!numbers::tryParsePlainDouble(number)) return "enter a number";
    node.set(key, std::string(number));
    return std::nullopt;
}

// Accepts whole percentages only and changes this child alone; the weights of its siblings are not
// adjusted to keep a total.
std::optional<std::string> editWeight(Object node, std::string_view text) {
    const auto n = numbers::tryParseInt(text);
    if (!n || *n < 0 || *n > 100) return "enter a percentage from 0 to 100";
    const std::string num = std::to_string(*n);
    if (const Value weight = node.get("weight"); weight.isObject()) {
        weight.asObject().set("num", num);
    } else {
        Object fresh;
        fresh.set("num", num);
        fresh.set("den", 100);
        node.set("weight", fresh);
    }
    return std::nullopt;
}

// Serves both look-back days and the number to hold. Storing the parsed number normalizes the
// text, so "+05" becomes "5".
std::optional<std::string> editCount(Object node, const std::string& key, std::string_view text) {
    const auto n = numbers::tryParseInt(text);
    if (!n || *n < 1) return "enter a whole number of 1 or more";
    node.set(key, std::to_string(*n));
    return std::nullopt;
}

std::optional<std::string> editTicker(Object node, const std::string& key, std::string_view text,
                                      const std::unordered_set<std::string>& known) {
    const std::string ticker = text::upperAscii(text);
    if (!looksLikeTicker(ticker)) return "enter one ticker, e.g. SPY";
    if (!known.contains(ticker)) return ticker + " is not in the ticker list";
    node.set(key, ticker);
    // The old display name belongs to the old ticker.
    if (isAsset(node)) node.remove("name");
    return std::nullopt;
}

std::optional<std::string> editTickers(Object holder, std::string_view text,
                                       const std::unordered_set<std::string>& known) {
    // Malformed pieces are reported before unknown ones, and each message lists all pieces of its
    // kind, so the user can correct them together.
    const auto pieces = tickerPieces(text::upperAscii(text));
    if (pieces.empty()) return "enter at least one ticker";
    std::vector<std::string> malformed, unknown;
    for (const auto& p : pieces)
        if (!looksLikeTicker(p)) malformed.push_back(p);
    if (!malformed.empty()) return "not a ticker: " + text::joined(malformed, ", ");
    for (const auto& p : pieces)
        if (!known.contains(p)) unknown.push_back(p);
    if (!unknown.empty()) return "not in the ticker list: " + text::joined(unknown, ", ");

    // A missing or mistyped "children" is replaced by an empty list, but only once the whole input
    // has been accepted.
    Value list = holder.get("children");
    if (!list.isArray()) {
        list = Array();
        holder.set("children", list);
    }
    std::vector<Value>& items = list.asArray().items();
    auto isAssetEntry = [](const Value& v) { return v.isObject() && isAsset(v.asObject()); };
    // Kept as an index because erasing and inserting invalidate iterators. What precedes the first
    // asset is not an asset, so erasing does not shift it: in [group, SPY, TLT, if] it is 1, and
    // the new assets go between the group and the If. Without assets it is the end of the list.
    std::size_t position = std::find_if(items.begin(), items.end(), isAssetEntry) - items.begin();
    std::erase_if(items, isAssetEntry);
    position = std::min(position, items.size());

    // A ticker typed twice is kept once, at its first place.
    std::vector<std::string> distinct;
    for (const auto& p : pieces)
        if (std::find(distinct.begin(), distinct.end(), p) == distinct.end()) distinct.push_back(p);
    std::vector<Value> assets;
    for (const auto& t : distinct) {
        // Assets are built anew with these two fields, so a name or other field of a replaced
        // asset is gone even when its ticker is typed again.
        Object asset;
        asset.set("step", "asset");
        asset.set("ticker", t);
        assets.emplace_back(asset);
    }
    items.insert(items.begin() + static_cast<std::ptrdiff_t>(position), assets.begin(),
                 assets.end());
    return std::nullopt;
}

} // namespace

std::vector<Part> describeStrategy(const Object& tree) {
    Sentence s;
    // The root goes to _hold and not to _node, so its own step matters only when it is one of the
    // two weighting steps.
    _hold(s, blocksOf(tree), tree);
    if (s.parts.empty()) return {Part("Hold cash.")};

    std::vector<Part>& parts = s.parts;
    if (parts.front().kind() == PartKind::text && !parts.front().text().empty()) {
        std::string first = parts.front().text();
        if (first[0] >= 'a' && first[0] <= 'z') first[0] = static_cast<char>(first[0] - 'a' + 'A');
        parts.front() = Part(std::move(first));
    }
    // Adds to the same vector that parts refers to, so the full stop takes part in the merging
    // below.
    s.say(".");

    // Joins neighbouring texts, such as " is above " and "its ", so that no two text parts stand
    // side by side in the result. Editable parts are kept apart, since each has its own node.
    std::vector<Part> merged;
    for (Part& p : parts) {
        if (p.kind() == PartKind::text && !merged.empty() && merged.back().kind() == PartKind::text)
            merged.back() = Part(merged.back().text() + p.text());
        else
            merged.push_back(std::move(p));
    }
    return merged;
}

std::string describeStrategyText(const Object& tree) {
    std::string out;
    for (const Part& p : describeStrategy(tree))
        out += p.toString();
    return out;
}

std::optional<std::string> applyEdit(const Part& part, std::string_view typed,
                                     const std::unordered_set<std::string>& known) {
    constexpr const char* kNotEditable = "this part cannot be edited";
    if (part.kind() == PartKind::text || !part.node()) return kNotEditable;
    const Object& node = *part.node();
    const std::string_view text = text::trim(typed);
    // Must come before the key test, because a ticker list is the one editable kind that
    // describeStrategy creates without a key.
    if (part.kind() == PartKind::tickers) return editTickers(node, text, known);
    if (!part.key()) return kNotEditable;
    const std::string& key = *part.key();
    switch (part.kind()) {
    case PartKind::value:
        return editValue(node, key, text);
    case PartKind::number:
        // Weights and counts are both number parts, so the key tells them apart: a weight may be 0
        // and sits in a nested object, a count starts at 1.
        return key == "weight" ? editWeight(node, text) : editCount(node, key, text);
    case PartKind::ticker:
        return editTicker(node, key, text, known);
    default:
        return kNotEditable;
    }
}

} // namespace kestrow
