/*
 * Translates between Tembla text, a notation of nested calls, and the JSON strategy tree. Reading
 * is a single pass: the parser evaluates a call as soon as its closing bracket is met, so inner
 * blocks are finished nodes when the outer call takes them. An indicator call has no node of its
 * own; it travels as an Item with fn set until If() spreads it over the fields of a condition.
 * Printing walks the nodes recursively and appends to one string. Both directions draw on the same
 * indicator table, and text or trees that do not fit are reported by exceptions.
 */
#include "tembla.h"

#include "errors.h"
#include "numbers.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>

namespace kestrow::tembla {

// The reading map, the printing map and supportedFns() are all built from these rows, so a new
// indicator is added here alone. Both columns must stay free of duplicates, because the maps keep
// the first of two equal keys.
const std::vector<std::pair<std::string, std::string>>& indicatorTable() {
    static const std::vector<std::pair<std::string, std::string>> table = {
        {"CumulativeReturn", "cumulative-return"},
        {"MaxDrawdown", "max-drawdown"},
        {"MovingAverage", "moving-average-price"},
        {"ExponentialMovingAveragePrice", "exponential-moving-average-price"},
        {"CurrentPrice", "current-price"},
        {"Volatility", "standard-deviation-price"},
        {"StandardDeviationReturn", "standard-deviation-return"},
        {"MovingAverageReturn", "moving-average-return"},
        {"RelativeStrength", "relative-strength-index"},
    };
    return table;
}

// Engine key to call name, the reverse of indicatorKeys(). An empty result tells reference() that
// the key is outside the table.
std::string _temblaNameFor(std::string_view engineKey) {
    static const std::map<std::string, std::string, std::less<>> names = [] {
        std::map<std::string, std::string, std::less<>> m;
        for (const auto& [call, key] : indicatorTable())
            m.emplace(key, call);
        return m;
    }();
    const auto it = names.find(engineKey);
    return it == names.end() ? std::string() : it->second;
}

const std::set<std::string>& supportedFns() {
    static const std::set<std::string> keys = [] {
        std::set<std::string> s;
        for (const auto& entry : indicatorTable())
            s.insert(entry.second);
        return s;
    }();
    return keys;
}

namespace {

using json::Array;
using json::Object;
using json::Value;

// Fixed ids: roots read from text share one and filters share the other, so these ids cannot tell
// two filters of a tree apart.
constexpr const char* kRootId = "mFye1tuBkZZt3sf9T3br";
constexpr const char* kFilterId = "61361024-5ebc-4443-aa64-c76a20156533";

// ---- values as read ----

// An indicator reference: only meaningful as a side of an If().
struct _Fn {
    std::string call; // as written, for messages
    std::string fn;   // engine function key, or the call's own name outside the table
    std::string ticker;
    // For a table indicator this is the second argument as given; for a function outside the table
    // it is the parameter list.
    Value window;
};

// A read value: a JSON value (list, text, number, yes/no, null, block) or an indicator reference.
struct Item {
    // Null while fn is set. Code that wants a value goes through plain(), which refuses an
    // indicator instead of handing out that null.
    Value value;
    std::optional<_Fn> fn;

    bool isFn() const { return fn.has_value(); }
};

struct _Call {
    std::string name;
    std::vector<Item> positional;
    std::vector<std::pair<std::string, Item>> keywords; // first-seen order, last value kept
};

// A tree cannot hold an indicator reference; saying so here beats a tree that cannot be saved.
// A name outside the indicator table is most likely a misspelt block, and the assistant mends
// that best when told the name is unknown.
[[noreturn]] void misplaced(const _Fn& fn) {
    // In the table the call name and the engine key differ in every row, so equal names mark a
    // function that unlistedFunction() let through.
    if (fn.fn == fn.call) throw FormatError("unknown Tembla function " + fn.call);
    throw FormatError(fn.call + "() can only be compared inside If()");
}

const Value& plain(const Item& item) {
    if (item.isFn()) misplaced(*item.fn);
    return item.value;
}

// ---- number text ----

std::string wholeReal(double d) {
    // Exactly one decimal, every integer digit kept (a whole double is an exact integer).
    char buf[400];
    // The largest double has 309 integer digits. With a sign, the point and one decimal that makes
    // 312 characters, so the buffer cannot run out and ec needs no test.
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed, 1);
    return std::string(buf, end);
}

// The text under which windows, weights and thresholds are stored. The kind of number stays
// visible: 20 gives "20" and 20.0 gives "20.0".
std::string _pyStr(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Double: {
        const double d = v.asDouble();
        if (std::isfinite(d) && d == std::trunc(d)) return wholeReal(d);
        return json::formatDouble(d);
    }
    case Value::Kind::Int:
        return std::to_string(v.asInt());
    // A parameter list [12, 26] becomes the text "[12, 26]", which reference() parses as JSON
    // again when the tree is printed.
    case Value::Kind::Array: {
        std::string out = "[";
        bool first = true;
        for (const Value& item : v.asArray()) {
            if (!first) out += ", ";
            first = false;
            out += _pyStr(item);
        }
        return out + "]";
    }
    default:
        return json::textOf(v);
    }
}

// ---- reading ----

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isNameStart(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}
bool isNameChar(char c) {
    return isNameStart(c) || isDigit(c);
}

// Length of the well-formed UTF-8 character at `pos` (no overlong forms, no surrogates, nothing
// above U+10FFFF), or 0.
std::size_t utf8Length(std::string_view s, std::size_t pos) {
    // Past the end this gives 0, which no continuation range accepts, so a character cut off by
    // the end of the text is malformed. The position itself must lie inside the text, which the
    // callers check first.
    const auto byte = [&](std::size_t i) {
        return pos + i < s.size() ? static_cast<unsigned char>(s[pos + i]) : 0u;
    };
    const unsigned lead = byte(0);
    const auto continuation = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
        return byte(i) >= low && byte(i) <= high;
    };
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return continuation(1) ? 2 : 0;
    if (lead >= 0xE0 && lead <= 0xEF) {
        // The second byte has a narrower range after two of the leads. After E0 it starts at A0,
        // which shuts out overlong forms; after ED it stops at 9F, which shuts out surrogates: ED
        // A0 80 would be U+D800 and gives 0.
        const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
        return continuation(1, low, high) && continuation(2) ? 3 : 0;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        // The same idea for four bytes: F0 followed by less than 90 would be overlong, and F4
        // followed by more than 8F would pass U+10FFFF.
        const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
        return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// The whole character at `pos` for a message, never half of one; U+FFFD for a malformed one,
// and a control character as its \u escape, so that a message never carries one to a console
// or a prompt.
std::string characterAt(std::string_view s, std::size_t pos) {
    const std::size_t length = utf8Length(s, pos);
    if (length == 0) return "\xEF\xBF\xBD";
    if (const auto c = static_cast<unsigned char>(s[pos]); c < 0x20 || c == 0x7F) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        return std::string("\\u00") + kHex[c >> 4] + kHex[c & 0xF];
    }
    return std::string(s.substr(pos, length));
}

Item evaluate(const _Call& call);

// A recursive-descent reader with one cursor. Each reading method starts at pos_ and leaves it
// just past what it took; errors throw, so there is no recovery. The source is held as a view and
// must outlive the parser.
class _Parser {
public:
    explicit _Parser(std::string_view source) : src_(source) {}

    Item parseAll() {
        Item top = _value();
        _skip();
        // One value is the whole text. Blanks and comments may follow it, anything else is an
        // error.
        if (!atEnd()) _fail("unexpected \"" + characterAt(src_, pos_) + "\"");
        return top;
    }

private:
    std::string_view src_;
    std::size_t pos_ = 0;
    int depth_ = 0;

    // Counts one open list or call for as long as it lives, so that deeply nested text ends in a
    // message and not in an exhausted stack. Copying is barred because a copy would lower the
    // count twice.
    class Nested {
    public:
        explicit Nested(_Parser& p) : p_(p) {
            if (++p_.depth_ > kMaxNesting)
                p_._fail("nesting deeper than " + std::to_string(kMaxNesting) + " levels");
        }
        ~Nested() { --p_.depth_; }
        Nested(const Nested&) = delete;
        Nested& operator=(const Nested&) = delete;

    private:
        _Parser& p_;
    };

    bool atEnd() const { return pos_ >= src_.size(); }
    char peek() const { return src_[pos_]; }

    [[noreturn]] void _fail(const std::string& message) const {
        const std::size_t upTo = std::min(pos_, src_.size());
        const auto newlines = std::count(src_.begin(), src_.begin() + upTo, '\n');
        throw FormatError("Tembla line " + std::to_string(newlines + 1) + ": " + message);
    }

    void _skip() {
        while (!atEnd()) {
            const char c = peek();
            if (text::isSpace(c)) {
                ++pos_;
            } else if (c == '#') {
                // Stops before the line feed and leaves it to the next round. Strings read their
                // own characters, so a # inside quotes is text.
                while (!atEnd() && peek() != '\n')
                    ++pos_;
            } else {
                return;
            }
        }
    }

    Item _value() {
        _skip();
        if (atEnd()) _fail("unexpected end of text");
        const char c = peek();
        if (c == '[') return {_list(']'), {}};
        // Round brackets make a list too, not a grouping: (5) is a list of one element.
        if (c == '(') return {_list(')'), {}};
        if (c == '"' || c == '\'') return {_string(), {}};
        if (c == '-' || c == '+' || c == '.' || isDigit(c)) return {_number(), {}};
        // The one branch that can return an indicator reference; the others produce plain values.
        if (isNameStart(c)) return _name();
        _fail("unexpected \"" + characterAt(src_, pos_) + "\"");
    }

    Array _list(char close) {
        const Nested nested(*this);
        ++pos_; // the opening bracket
        Array items;
        for (;;) {
            _skip();
            // Testing for the bracket before each element admits both an empty list and a trailing
            // comma, as in [1,].
            if (!atEnd() && peek() == close) {
                ++pos_;
                return items;
            }
            // An indicator inside a list is refused here, before it can reach a node's children.
            items.push_back(plain(_value()));
            _skip();
            if (atEnd() || peek() != ',') break;
            ++pos_;
        }
        _skip();
        if (atEnd() || peek() != close) _fail(std::string("expected \"") + close + "\"");
        ++pos_;
        return items;
    }

    // Only the opening kind of quote closes the string, so the other kind and line breaks stand as
    // text. A backslash followed by n gives the letter n.
    std::string _string() {
        const char quote = src_[pos_++];
        std::string text;
        for (;;) {
            if (atEnd()) _fail("unterminated string");
            const char c = src_[pos_];
            if (c == quote) {
                ++pos_;
                return text;
            }
            // No escape codes: a backslash takes the character after it as it is.
            if (c == '\\' && pos_ + 1 < src_.size()) ++pos_;
            // A tree must encode as JSON, which holds only well-formed UTF-8.
            const std::size_t length = utf8Length(src_, pos_);
            if (length == 0) _fail("unexpected \"" + characterAt(src_, pos_) + "\"");
            text.append(src_.substr(pos_, length));
            pos_ += length;
        }
    }

    // [-+]?(\d+\.?\d*|\.\d+)([eE][-+]?\d+)?, longest match
    Value _number() {
        // The scan runs ahead on i while pos_ stays at the start, so a failure is reported where
        // the number begins.
        std::size_t i = pos_;
        const auto digitsFrom = [&](std::size_t at) {
            std::size_t n = 0;
            while (at + n < src_.size() && isDigit(src_[at + n]))
                ++n;
            return n;
        };
        if (src_[i] == '-' || src_[i] == '+') ++i;
        if (const std::size_t whole = digitsFrom(i); whole > 0) {
            i += whole;
            // Digits after the point are optional once there are some before it: "5." is a real
            // number.
            if (i < src_.size() && src_[i] == '.') i += 1 + digitsFrom(i + 1);
        } else if (i < src_.size() && src_[i] == '.' && digitsFrom(i + 1) > 0) {
            i += 1 + digitsFrom(i + 1);
        } else {
            _fail("bad number");
        }
        if (i < src_.size() && (src_[i] == 'e' || src_[i] == 'E')) {
            std::size_t j = i + 1;
            if (j < src_.size() && (src_[j] == '-' || src_[j] == '+')) ++j;
            // An "e" counts only when digits follow. From "3e" the number 3 is taken and the "e"
            // is left over, which the caller then refuses where it expects a comma or a closing
            // bracket.
            if (const std::size_t exponent = digitsFrom(j); exponent > 0) i = j + exponent;
        }
        const std::string_view text = src_.substr(pos_, i - pos_);
        // Without a point or an exponent the literal stays an integer, so 10 and 10.0 remain
        // different kinds and are stored as different text.
        if (text.find_first_of(".eE") == std::string_view::npos) {
            pos_ = i;
            return numbers::parseInt(text);
        }
        const double real = numbers::parseDouble(text);
        // An overflowing literal would leave an infinity in the tree, which JSON cannot hold.
        if (!std::isfinite(real)) _fail("bad number");
        pos_ = i;
        return real;
    }

    // Leaves the cursor alone, so that keywordAt() can look ahead with it.
    std::string nameAt(std::size_t at) const {
        std::size_t end = at;
        while (end < src_.size() && isNameChar(src_[end]))
            ++end;
        return std::string(src_.substr(at, end - at));
    }

    Item _name() {
        std::string name = nameAt(pos_);
        pos_ += name.size();
        _skip();
        // Any name followed by a bracket is a call, with blanks or comments allowed in between.
        // Whether the function exists is settled in evaluate().
        if (!atEnd() && peek() == '(') {
            ++pos_;
            return _callArguments(std::move(name));
        }
        // A bare comparator is simply its own name as text, so gt and "gt" mean the same to If().
        if (name == "gt" || name == "lt" || name == "gte" || name == "lte") return {name, {}};
        if (name == "True") return {true, {}};
        if (name == "False") return {false, {}};
        if (name == "None") return {Value(), {}};
        _fail("unknown name " + name);
    }

    // ([A-Za-z_]\w*)\s*=(?!=) at the current position: the keyword and the position after "=".
    std::optional<std::pair<std::string, std::size_t>> keywordAt() const {
        if (!isNameStart(peek())) return std::nullopt;
        std::string keyword = nameAt(pos_);
        std::size_t i = pos_ + keyword.size();
        while (i < src_.size() && text::isSpace(src_[i]))
            ++i;
        if (i >= src_.size() || src_[i] != '=') return std::nullopt;
        if (i + 1 < src_.size() && src_[i + 1] == '=') return std::nullopt;
        return std::make_pair(std::move(keyword), i + 1);
    }

    Item _callArguments(std::string name) {
        // Entered with the cursor already past the opening bracket, unlike _list(), which steps
        // over its own.
        const Nested nested(*this);
        _Call call{std::move(name), {}, {}};
        // Maps a keyword to its place in call.keywords.
        std::unordered_map<std::string, std::size_t> seen;
        for (;;) {
            _skip();
            if (!atEnd() && peek() == ')') {
                ++pos_;
                return evaluate(call);
            }
            if (auto keyword = atEnd() ? std::nullopt : keywordAt()) {
                pos_ = keyword->second;
                Item value = _value();
                // Looked up by name: a text from the assistant may hold any number of keywords.
                const auto [at, added] = seen.try_emplace(keyword->first, call.keywords.size());
                // A repeat replaces the value where the keyword first stood: a=1, b=2, a=3 leaves
                // a=3, b=2.
                if (added)
                    call.keywords.emplace_back(std::move(keyword->first), std::move(value));
                else
                    call.keywords[at->second].second = std::move(value);
            } else {
                call.positional.push_back(_value());
            }
            _skip();
            if (atEnd() || peek() != ',') break;
            ++pos_;
        }
        if (atEnd() || peek() != ')') _fail("expected \")\"");
        ++pos_;
        return evaluate(call);
    }
};

// ---- evaluating ----

class Arguments {
public:
    // Holds a reference, so the call must live longer than this reader; evaluate() keeps it to its
    // own scope.
    explicit Arguments(const _Call& call) : call_(call) {}

    std::size_t count() const { return call_.positional.size(); }
    // No range check: need() must have confirmed the count before an argument is read. This form
    // hands indicators through, while value() refuses them.
    const Item& item(std::size_t i) const { return call_.positional[i]; }
    const Value& value(std::size_t i) const { return plain(item(i)); }

    void need(std::size_t k) const {
        if (count() < k) throw FormatError(call_.name + "() is missing an argument");
    }
    Array list(std::size_t i) const {
        const Item& it = item(i);
        if (it.isFn() || !it.value.isArray()) throw FormatError(call_.name + "() expects a list");
        return it.value.asArray();
    }
    const Item* keyword(std::string_view name) const {
        for (const auto& [kw, value] : call_.keywords)
            if (kw == name) return &value;
        return nullptr;
    }

private:
    const _Call& call_;
};

Object block(std::initializer_list<std::pair<const char*, Value>> entries) {
    Object node;
    for (const auto& [key, value] : entries)
        node.set(key, value);
    return node;
}

const std::map<std::string, std::string, std::less<>>& indicatorKeys() {
    static const std::map<std::string, std::string, std::less<>> keys = [] {
        std::map<std::string, std::string, std::less<>> m;
        for (const auto& [call, key] : indicatorTable())
            m.emplace(call, key);
        return m;
    }();
    return keys;
}

// The arguments are left side, comparator, right side, then-list and else-list. The count is
// checked in stages between the other tests, so that a call with several mistakes is reported by
// the earliest one.
Value ifBlock(const Arguments& a) {
    a.need(3);
    if (!a.item(0).isFn()) throw FormatError("If() needs a function on the left");
    a.need(4);
    const Array thenBlocks = a.list(3);
    a.need(5);
    const Array elseBlocks = a.list(4);

    const _Fn& left = *a.item(0).fn;
    // The condition is stored on the first branch, not on the "if" node; reference() and
    // findSymbols() look for the lhs and rhs fields there.
    Object then = block({{"children", thenBlocks},
                         {"editing", true},
                         {"is-else-condition?", false},
                         {"lhs-fn", left.fn},
                         {"lhs-window-days", _pyStr(left.window)},
                         {"lhs-val", left.ticker},
                         {"comparator", a.value(1)},
                         {"step", "if-child"},
                         {"suppress-incomplete-warnings?", true}});
    // Read through item(), because an indicator is welcome on this side. The flag tells later
    // readers whether "rhs-val" is a ticker or a threshold.
    if (const Item& right = a.item(2); right.isFn()) {
        then.set("rhs-fixed-value?", false);
        then.set("rhs-fn", right.fn->fn);
        then.set("rhs-window-days", _pyStr(right.fn->window));
        then.set("rhs-val", right.fn->ticker);
    } else {
        then.set("rhs-fixed-value?", true);
        // Thresholds are kept as text: 30 becomes "30" and 30.0 becomes "30.0".
        then.set("rhs-val", _pyStr(right.value));
    }
    const Object otherwise =
        block({{"step", "if-child"}, {"is-else-condition?", true}, {"children", elseBlocks}});
    return block({{"step", "if"}, {"children", Array{then, otherwise}}});
}

Value selectBlock(const Arguments& a) {
    a.need(3);
    const Item& spec = a.item(2);
    if (spec.isFn() || !spec.value.isArray())
        throw TypeError("Select() expects SortBy(...) as its third argument");
    // SortBy() has already been evaluated to a list of four: a tag, the sort function, the window
    // and the children. SortBy("max-drawdown", 20, [...]) therefore has 20 at index 2 and the
    // blocks at index 3.
    const Array sortBy = spec.value.asArray();
    Value direction = a.value(0);
    // "return" is accepted as a short form in the first argument of Select(); the sort function
    // gets no such translation.
    if (direction.isString() && direction.asString() == "return") direction = "cumulative-return";
    return block({{"select?", true},
                  {"children", sortBy.at(3)},
                  {"select-fn", direction},
                  {"select-n", a.value(1)},
                  {"sort-by-fn", sortBy.at(1)},
                  {"sort-by-window-days", sortBy.at(2)},
                  {"id", kFilterId},
                  {"sort-by?", true},
                  {"step", "filter"}});
}

Item unlistedFunction(const _Call& call, const Arguments& a) {
    // A text followed by a second argument is enough to pass as an indicator. A misspelt block
    // such as Grup("x", [...]) therefore gets through here, and is refused by plain() once a list
    // takes it in.
    if (a.count() < 2 || a.item(0).isFn() || !a.item(0).value.isString())
        throw FormatError("unknown Tembla function " + call.name);
    // Three spellings give the same window: f("ABC", [12, 26]), f("ABC", "[12, 26]") and f("ABC",
    // 12, 26).
    Value window;
    const Value& second = a.value(1);
    if (second.isArray()) {
        window = second;
    } else if (second.isString() && second.asString().starts_with('[')) {
        window = json::parse(second.asString());
    } else {
        Array rest;
        for (std::size_t i = 1; i < a.count(); ++i)
            rest.push_back(a.value(i));
        window = rest;
    }
    // The call's own name doubles as the engine key, which is the mark misplaced() looks for.
    return {Value(), _Fn{call.name, call.name, a.value(0).asString(), window}};
}

// Block names are tried first, then the indicator table, then functions outside it. Each branch
// calls need() before it reads an argument. Surplus arguments are ignored, and so is any keyword
// but window_days.
Item evaluate(const _Call& call) {
    const Arguments a(call);
    const std::string& name = call.name;
    if (name == "Strategy") {
        // The text has no place for a name, a description or rebalancing, so these get fixed
        // values, and a tree that goes through Tembla and back loses its own.
        a.need(1);
        return {block({{"id", kRootId},
                       {"step", "root"},
                       {"name", "name"},
                       {"description", ""},
                       {"rebalance", "none"},
                       {"rebalance-corridor-width", 0.1},
                       {"children", a.list(0)}}),
                {}};
    }
    if (name == "If") return {ifBlock(a), {}};
    if (name == "Else") {
        a.need(1);
        // Else() adds no node; it hands its list on as the fifth argument of If().
        return {a.list(0), {}};
    }
    if (name == "WeightSpecified") {
        a.need(1);
        const Array weighted = a.list(0);
        // A lone entry needs no weighting block around it, so it is returned as it is, still
        // carrying the weight that Weight() gave it.
        if (weighted.size() == 1) return {weighted[0], {}};
        return {block({{"step", "wt-cash-specified"}, {"children", weighted}}), {}};
    }
    if (name == "Weight") {
        a.need(2);
        const Item& target = a.item(1);
        if (target.isFn() || !target.value.isObject())
            throw TypeError("Weight() expects a block as its second argument");
        // This handle refers to the block just built for the argument, so the weight lands on that
        // node and no copy is made.
        Object node = target.value.asObject();
        // Weights are hundredths: Weight(60, ...) stores num "60" over den 100. isPassThrough()
        // reads such text as a number.
        node.set("weight", block({{"num", _pyStr(a.value(0))}, {"den", 100}}));
        return {node, {}};
    }
    if (name == "WeightEqual") {
        a.need(1);
        return {block({{"step", "wt-cash-equal"}, {"children", a.list(0)}}), {}};
    }
    if (name == "WeightInverseVolatility") {
        a.need(1);
        Object node = block({{"step", "wt-inverse-vol"}, {"children", a.list(0)}});
        // A second positional argument wins over the window_days keyword.
        const Item* window = a.count() >= 2 ? &a.item(1) : a.keyword("window_days");
        // With None, or no window at all, the key is left out, and the printer then leaves out the
        // argument as well.
        if (window && !plain(*window).isNull()) node.set("window-days", _pyStr(window->value));
        return {node, {}};
    }
    if (name == "Group") {
        a.need(2);
        return {block({{"step", "group"}, {"name", a.value(0)}, {"children", a.list(1)}}), {}};
    }
    if (name == "Asset") {
        a.need(1);
        return {block({{"step", "asset"}, {"ticker", a.value(0)}, {"name", "dunno"}}), {}};
    }
    if (name == "SortBy") {
        a.need(3);
        // The result is a list and not a block, because its parts end up as fields of the node
        // that Select() builds.
        return {Array{"sort-by", a.value(0), a.value(1), a.list(2)}, {}};
    }
    if (name == "Select") return {selectBlock(a), {}};
    if (const auto it = indicatorKeys().find(name); it != indicatorKeys().end()) {
        a.need(2);
        const Value& window = a.value(1);
        // The ticker is turned into text whatever its kind, and a None window becomes empty text.
        return {Value(),
                _Fn{name, it->second, _pyStr(a.value(0)), window.isNull() ? Value("") : window}};
    }
    return unlistedFunction(call, a);
}

// ---- printing ----

void _walk(const Value& value, std::string& out);

// A missing or null list is printed as [], so a block without children can still be read back.
Value childrenOf(const Object& node) {
    const Value kids = node.get("children");
    return kids.isNull() ? Value(Array()) : kids;
}

// A whole number of a window outside the indicator table, cut toward zero.
std::string cutToInteger(const Value& item) {
    if (item.isInt()) return std::to_string(item.asInt());
    const double cut = std::trunc(item.asDouble());
    // Cutting -0.5 gives negative zero, which would print as "-0". A value of 14.9 becomes "14".
    if (cut == 0) return "0";
    char buf[400];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, cut, std::chars_format::fixed, 0);
    return std::string(buf, end);
}

// The side, "lhs" or "rhs", is the prefix of the three keys that make up one half of a condition.
std::string reference(const Object& node, const std::string& side) {
    const std::string fn = json::textOf(node, side + "-fn");
    const std::string ticker = json::textOf(node, side + "-val");
    const std::string window = json::textOf(node, side + "-window-days");
    if (std::string call = _temblaNameFor(fn); !call.empty())
        return call + "(\"" + ticker + "\"," + window + ")";
    // Outside the table the stored window is the parameter list itself, written as a list text.
    const Value decoded = json::parse(window);
    // The text "[12, 26]" is printed as two arguments, 12,26; a bare "14" is treated as a list of
    // one.
    const Array parameters = decoded.isArray() ? decoded.asArray() : Array{decoded};
    std::string out = fn + "(\"" + ticker + "\",";
    for (std::size_t i = 0; i < parameters.size(); ++i)
        out += (i ? "," : "") + cutToInteger(parameters[i]);
    return out + ")";
}

// Dispatches on "step". The branches of a condition have a step of their own, "if-child", but are
// printed by their "if" parent, so one met anywhere else ends in the error at the bottom.
void _walkNode(const Object& node, std::string& out) {
    const std::string step = json::textOf(node, "step");
    if (step == "root") {
        out += "Strategy(";
        _walk(childrenOf(node), out);
        out += ")";
    } else if (step == "wt-cash-equal") {
        out += "WeightEqual(";
        _walk(childrenOf(node), out);
        out += ")";
    } else if (step == "asset") {
        out += "Asset(\"" + json::textOf(node, "ticker") + "\")";
    } else if (step == "group") {
        out += "Group(\"" + json::textOf(node, "name") + "\",";
        _walk(childrenOf(node), out);
        out += ")";
    } else if (step == "wt-cash-specified") {
        out += "WeightSpecified([";
        bool first = true;
        for (const Value& kid : childrenOf(node).asArray()) {
            const Object child = kid.asObject();
            if (!first) out += ",";
            first = false;
            // The weight belongs to the child node but is printed around it. Only num is written,
            // as the reader supplies the den of 100 itself.
            out += "Weight(" + json::textOf(child.get("weight").asObject(), "num") + ",";
            _walk(child, out);
            out += ")";
        }
        out += "])";
    } else if (step == "wt-inverse-vol") {
        out += "WeightInverseVolatility(";
        _walk(childrenOf(node), out);
        if (node.contains("window-days")) out += "," + json::textOf(node, "window-days");
        out += ")";
    } else if (step == "if") {
        const Array branches = childrenOf(node).asArray();
        // The branches are told apart by position: the first carries the condition, the second is
        // the else part, and "is-else-condition?" is not consulted.
        const Object then = branches.at(0).asObject();
        const Object otherwise = branches.at(1).asObject();
        const std::string right = then.get("rhs-fixed-value?").isTrue()
                                      ? json::textOf(then, "rhs-val")
                                      : reference(then, "rhs");
        out += "If(" + reference(then, "lhs") + "," + json::textOf(then, "comparator") + "," +
               right + ",\n";
        _walk(childrenOf(then), out);
        out += ",\nElse(";
        _walk(childrenOf(otherwise), out);
        // Closes Else and then If. The line feeds are for people; the reader skips them as blanks.
        out += "))\n";
    } else if (step == "filter") {
        // All four settings are printed in quotes, so a select-n of 2 is written "2" and is read
        // back as text.
        out += "Select(\"" + json::textOf(node, "select-fn") + "\",\"" +
               json::textOf(node, "select-n") + "\",SortBy(\"" + json::textOf(node, "sort-by-fn") +
               "\",\"" + json::textOf(node, "sort-by-window-days") + "\",";
        _walk(childrenOf(node), out);
        out += "))";
    } else {
        throw FormatError("cannot convert step " + step + " to Tembla");
    }
}

// Shares the recursion with _walkNode(): lists get brackets and commas here, and any other value
// must be a node.
void _walk(const Value& value, std::string& out) {
    if (!value.isArray()) return _walkNode(value.asObject(), out);
    out += "[";
    bool first = true;
    for (const Value& item : value.asArray()) {
        if (!first) out += ",";
        first = false;
        _walk(item, out);
    }
    out += "]";
}

} // namespace

json::Object convertToJson(std::string_view text) {
    const Item top = _Parser(text).parseAll();
    // A list, a text, a number or a lone indicator can be read as a value but is no tree, so it is
    // refused here. The tree holds its own copies of the strings, so the text may go away
    // afterwards.
    if (top.isFn() || !top.value.isObject())
        throw FormatError("Tembla must start with Strategy([...])");
    return top.value.asObject();
}

// Starts at whatever node it is given, so a single group or asset can be printed as well as a
// root. If a step cannot be printed, the exception discards the text built so far.
std::string convertToTembla(const json::Object& tree) {
    std::string out;
    _walkNode(tree, out);
    return out;
}

} // namespace kestrow::tembla
