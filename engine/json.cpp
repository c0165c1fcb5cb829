/*
 * Turns JSON text into ordered trees of Values, lets callers read and change them, and writes them
 * back as text. parse() runs nlohmann's event parser over Builder, which hangs each value under
 * the innermost open container, and reports unreadable text as a FormatError. The encoders and
 * textOf() share formatDouble(), so a number looks alike in all of them. Object and Array are
 * handles: a copy from asObject() or asArray() refers to the same data, so changes made through it
 * show in the tree, while deep_copy() builds separate containers.
 */
#include "json.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestrow::json {

namespace {

// Objects at least this large keep a hash index next to their ordered entries.
constexpr std::size_t kIndexThreshold = 16;

// An empty index means "scan the entries", so small objects leave here with none. Positions are
// stored, not pointers, so growth of the entries vector does not spoil them.
void rebuildIndex(ObjectData& d) {
    d.index.clear();
    if (d.entries.size() < kIndexThreshold) return;
    d.index.reserve(d.entries.size());
    for (std::size_t i = 0; i < d.entries.size(); ++i) d.index.emplace(d.entries[i].first, i);
}

// Position of the key in entries, or -1. Relies on the index being either empty or complete: a key
// missing from a non-empty index is reported absent without a scan.
std::ptrdiff_t findIndex(const ObjectData& d, std::string_view key) {
    if (!d.index.empty()) {
        auto it = d.index.find(std::string(key));
        return it == d.index.end() ? -1 : static_cast<std::ptrdiff_t>(it->second);
    }
    for (std::size_t i = 0; i < d.entries.size(); ++i)
        if (d.entries[i].first == key) return static_cast<std::ptrdiff_t>(i);
    return -1;
}

[[noreturn]] void wrongKind(const char* wanted) {
    throw TypeError(std::string("expected a JSON ") + wanted);
}

} // namespace

// ---- Object ----

// What the handles are for: a Value that grows past this makes every result map a half larger.
static_assert(sizeof(Value) == 16);

void destroy(ObjectData* data) noexcept { delete data; }
void destroy(ArrayData* data) noexcept { delete data; }
void destroy(const TextData* data) noexcept { delete data; }

Object::Object() : data_(new ObjectData) {}

std::size_t Object::size() const { return data_->entries.size(); }

bool Object::contains(std::string_view key) const { return findIndex(*data_, key) >= 0; }

// The pointer leads into the entries vector, so adding or removing a key may leave it dangling.
const Value* Object::find(std::string_view key) const {
    const auto i = findIndex(*data_, key);
    return i < 0 ? nullptr : &data_->entries[static_cast<std::size_t>(i)].second;
}

Value* Object::find(std::string_view key) {
    const auto i = findIndex(*data_, key);
    return i < 0 ? nullptr : &data_->entries[static_cast<std::size_t>(i)].second;
}

// A missing key and a stored null both come back as null; contains() tells them apart.
Value Object::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value();
}

// An existing key keeps its place and gets the new value; a new key goes to the end.
void Object::set(std::string_view key, Value value) { (*this)[key] = std::move(value); }

// A missing key is appended with a null value, as in std::map. The reference is good until the
// next key is added or removed.
Value& Object::operator[](std::string_view key) {
    if (Value* v = find(key)) return *v;
    auto& d = *data_;
    d.entries.emplace_back(std::string(key), Value());
    // The 16th key finds no index and triggers a full build; the 17th is then added alone, at
    // position 16. Without this step a key past the threshold would be stored but not found.
    if (!d.index.empty())
        d.index.emplace(std::string(key), d.entries.size() - 1);
    else if (d.entries.size() >= kIndexThreshold)
        rebuildIndex(d);
    return d.entries.back().second;
}

bool Object::remove(std::string_view key) {
    const auto i = findIndex(*data_, key);
    if (i < 0) return false;
    // Erasing moves the later entries down by one, which makes their indexed positions wrong,
    // hence the full rebuild. Dropping from 16 entries to 15 leaves the index empty and returns
    // the object to scanning.
    data_->entries.erase(data_->entries.begin() + i);
    rebuildIndex(*data_);
    return true;
}

void Object::clear() {
    data_->entries.clear();
    data_->index.clear();
}

const std::vector<Object::Entry>& Object::entries() const { return data_->entries; }
// Iteration is read-only, so a loop cannot rename a key behind the index.
std::vector<Object::Entry>::const_iterator Object::begin() const { return data_->entries.begin(); }
std::vector<Object::Entry>::const_iterator Object::end() const { return data_->entries.end(); }

// ---- Array ----

Array::Array() : data_(new ArrayData) {}
Array::Array(std::initializer_list<Value> values) : Array() { data_->items.assign(values); }

// A bad position throws std::out_of_range, which is not a kestrow::Error.
Value& Array::at(std::size_t i) { return data_->items.at(i); }
const Value& Array::at(std::size_t i) const { return data_->items.at(i); }
void Array::push_back(Value value) { data_->items.push_back(std::move(value)); }

void Array::insert(std::size_t position, Value value) {
    // A position equal to size() is allowed and appends; beyond it the iterator arithmetic would
    // be undefined.
    if (position > size()) throw std::out_of_range("array insert position out of range");
    data_->items.insert(data_->items.begin() + static_cast<std::ptrdiff_t>(position),
                        std::move(value));
}

void Array::erase(std::size_t position) {
    // Unlike insert(), size() itself is refused here, as there is no element to erase.
    if (position >= size()) throw std::out_of_range("array erase position out of range");
    data_->items.erase(data_->items.begin() + static_cast<std::ptrdiff_t>(position));
}

void Array::clear() { data_->items.clear(); }
std::vector<Value>::iterator Array::begin() { return data_->items.begin(); }
std::vector<Value>::iterator Array::end() { return data_->items.end(); }
std::vector<Value>::const_iterator Array::begin() const { return data_->items.begin(); }
std::vector<Value>::const_iterator Array::end() const { return data_->items.end(); }

// ---- Value ----

Value::Text Value::makeText(std::string text) {
    return Text(new TextData{{1}, std::move(text)});
}

bool Value::asBool() const {
    if (!isBool()) wrongKind("boolean");
    return std::get<bool>(v_);
}

// No conversion from Double: 20.0 is refused although it is whole.
std::int64_t Value::asInt() const {
    if (!isInt()) wrongKind("integer");
    return std::get<std::int64_t>(v_);
}

// The one accessor that converts: an Int is accepted too, rounded to the nearest double when its
// magnitude is above 2^53 and it has no exact counterpart.
double Value::asDouble() const {
    if (isInt()) return static_cast<double>(std::get<std::int64_t>(v_));
    if (!isDouble()) wrongKind("number");
    return std::get<double>(v_);
}

// The reference points into the shared text, so keep a Value holding that text alive while using
// it.
const std::string& Value::asString() const {
    if (!isString()) wrongKind("string");
    return std::get<Text>(v_)->text;
}

Object Value::asObject() const {
    if (!isObject()) wrongKind("object");
    return std::get<Object>(v_);
}

Array Value::asArray() const {
    if (!isArray()) wrongKind("array");
    return std::get<Array>(v_);
}

// Containers are compared by identity, everything else by value: two separately parsed "[1]" are
// equal under == but not the same.
bool Value::same(const Value& other) const {
    if (kind() != other.kind()) return false;
    if (isObject()) return std::get<Object>(v_).same(std::get<Object>(other.v_));
    if (isArray()) return std::get<Array>(v_).same(std::get<Array>(other.v_));
    return *this == other;
}

bool operator==(const Value& a, const Value& b) {
    // Kinds must match first, so Int 1 and Double 1.0 are unequal.
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.asBool() == b.asBool();
    case Value::Kind::Int: return a.asInt() == b.asInt();
    case Value::Kind::Double: return a.asDouble() == b.asDouble();
    case Value::Kind::String: return a.asString() == b.asString();
    case Value::Kind::Object: {
        const Object x = a.asObject(), y = b.asObject();
        // Shortcut for two handles to one object. It also makes an object holding NaN equal to
        // itself, although a NaN Double is not.
        if (x.same(y)) return true;
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const auto &ex = x.entries()[i], &ey = y.entries()[i];
            // Compared position by position, so the same members in another order make the objects
            // unequal.
            if (ex.first != ey.first || !(ex.second == ey.second)) return false;
        }
        return true;
    }
    case Value::Kind::Array: {
        const Array x = a.asArray(), y = b.asArray();
        if (x.same(y)) return true;
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i)
            if (!(x[i] == y[i])) return false;
        return true;
    }
    }
    return false;
}

// ---- parsing ----

namespace {

// Builds Values straight from the parser's events, so integers and reals keep their lexical
// kind and objects their key order (a plain nlohmann::json would sort keys).
class Builder : public nlohmann::json_sax<nlohmann::json> {
public:
    // The root value, set by the first add(). After a stopped parse it may hold a half-built tree,
    // so parse() reads it only on success.
    Value result;

    bool null() override { return add(Value()); }
    bool boolean(bool v) override { return add(Value(v)); }
    bool number_integer(number_integer_t v) override { return add(Value(v)); }
    // Whole numbers without a minus sign arrive here. Up to 9223372036854775807 they stay Int;
    // 9223372036854775808 would not fit and becomes a Double.
    bool number_unsigned(number_unsigned_t v) override {
        if (v <= static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max()))
            return add(Value(static_cast<std::int64_t>(v)));
        return add(Value(static_cast<double>(v)));
    }
    bool number_float(number_float_t v, const string_t&) override { return add(Value(v)); }
    bool string(string_t& v) override { return add(Value(std::move(v))); }
    bool binary(binary_t&) override { return false; }

    bool start_object(std::size_t) override { return open(Value(Object())); }
    bool key(string_t& k) override {
        // One pending key is enough even with nesting: open() files a container under its key
        // before the keys inside it arrive.
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value(Array())); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t position, const std::string&,
                     const nlohmann::detail::exception& ex) override {
        position_ = position;
        outOfRange_ = ex.id == 406; // a number too large for a double
        return false;
    }

    std::size_t position() const { return position_; }
    bool outOfRange() const { return outOfRange_; }
    bool tooDeep() const { return tooDeep_; }

private:
    // The containers still open, innermost last.
    std::vector<Value> stack_;
    std::string pendingKey_;
    std::size_t position_ = 0;
    bool outOfRange_ = false;
    bool tooDeep_ = false;

    bool add(Value v) {
        if (stack_.empty()) {
            result = std::move(v);
        } else if (stack_.back().isObject()) {
            // asObject() returns a handle, so set() changes the object in the tree. A repeated key
            // overwrites: {"a":1,"b":2,"a":3} gives a = 3, still ahead of b.
            stack_.back().asObject().set(pendingKey_, std::move(v));
        } else {
            stack_.back().asArray().push_back(std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        // Checked before the push, so at most kMaxDepth containers are open at once. Returning
        // false stops the parser without a call to parse_error().
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        // The parent gets its handle while the container is still empty; what is later added
        // through the stack's handle appears there too.
        add(container);
        stack_.push_back(std::move(container));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }
};

// Where and why a text is not JSON, in our own words: the decoder's messages carry its own
// prefixes and error numbers, and they reach the assistant, console lines and error reports.
std::string describeAt(std::string_view text, std::size_t offset, std::string_view what) {
    const std::size_t at = std::min(offset, text.size());
    const std::string_view before = text.substr(0, at);
    const std::size_t line =
        1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = lineStart == std::string_view::npos ? at + 1 : at - lineStart;
    return "invalid JSON at line " + std::to_string(line) + ", column " + std::to_string(column) +
           ": " + std::string(what);
}

std::string unexpected(std::string_view text, std::size_t offset) {
    if (offset >= text.size()) return "unexpected end of text";
    // Unsigned, because a negative char would give a negative index into kHex below. Byte 0xE9 is
    // shown as 0xE9, a newline as 0x0A.
    const auto c = static_cast<unsigned char>(text[offset]);
    if (c >= 0x20 && c < 0x7F) return std::string("unexpected \"") + static_cast<char>(c) + "\"";
    static constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("unexpected byte 0x") + kHex[c >> 4] + kHex[c & 0xF];
}

} // namespace

Value parse(std::string_view text) {
    // The decoder takes a NUL byte for the end of the input and would accept "[1]\0junk"; a NUL
    // is never valid JSON, not even inside a string.
    if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
        throw FormatError(describeAt(text, nul, unexpected(text, nul)), std::string(text));
    Builder builder;
    bool ok = false;
    try {
        // The last argument makes the parser refuse anything but whitespace after the root value.
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                       nlohmann::json::input_format_t::json, true);
    } catch (const nlohmann::json::exception&) {
        throw FormatError(describeAt(text, text.size(), "unreadable"), std::string(text));
    }
    // Must come before the test of ok: a depth stop sets no position, so it would be reported as
    // an unexpected first character.
    if (builder.tooDeep())
        throw FormatError("invalid JSON: nested deeper than " + std::to_string(kMaxDepth) +
                              " levels",
                          std::string(text));
    if (!ok) {
        // The decoder counts the byte it stopped at as read.
        const std::size_t offset = builder.position() == 0 ? 0 : builder.position() - 1;
        const std::string what =
            builder.outOfRange() ? "number out of range" : unexpected(text, offset);
        throw FormatError(describeAt(text, offset, what), std::string(text));
    }
    // result is a member, not a local variable, so it would be copied without the explicit move.
    return std::move(builder.result);
}

// ---- encoding ----

std::string formatDouble(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // Shortest round-trip digits first, then laid out like a script language prints numbers:
    // plain positional form for magnitudes in [1e-6, 1e21), exponent form outside.
    char buf[64];
    // The longest shortest-form double takes 24 characters, so the buffer suffices and ec needs no
    // test.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string sci(buf, end);
    const bool negative = sci[0] == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
    // 1234.5 arrives as "1.2345e+03", giving digits "12345" and exponent 3.
    const int exponent = std::stoi(sci.substr(ePos + 1));
    const double magnitude = std::fabs(d);
    std::string out = negative ? "-" : "";
    if (magnitude != 0 && (magnitude < 1e-6 || magnitude >= 1e21)) {
        out += digits.substr(0, 1);
        if (digits.size() > 1) out += "." + digits.substr(1);
        out += exponent < 0 ? "e-" : "e+";
        out += std::to_string(std::abs(exponent));
        return out;
    }
    // The sign was already written, so -0.0 gives "-0.0".
    if (magnitude == 0) return out + "0.0";
    const int pointAt = exponent + 1; // digits before the decimal point
    if (pointAt <= 0) {
        // 0.05 has digits "5" and exponent -2, so pointAt is -1 and one zero goes in between:
        // "0.05".
        out += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        // 1500 has digits "15" and pointAt 4, giving "1500.0". The ".0" makes parse() read it back
        // as a Double, not an Int.
        out += digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0') + ".0";
    } else {
        out += digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
               digits.substr(static_cast<std::size_t>(pointAt));
    }
    return out;
}

namespace {

void encodeString(std::string& out, const std::string& s) {
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (const char ch : s) {
        // Unsigned, or bytes of UTF-8 sequences could be negative and pass for control characters;
        // they are copied unchanged below.
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 0xF];
            } else {
                out += ch;
            }
        }
    }
    out += '"';
}

void newline(std::string& out, int indent, int depth) {
    out += '\n';
    out.append(static_cast<std::size_t>(indent * depth), ' ');
}

// An indent of 0 or less writes everything on one line. Members are written at depth + 1 and the
// closing bracket at depth.
void encodeValue(std::string& out, const Value& v, int indent, int depth) {
    // A scalar inside kMaxDepth nested containers has depth kMaxDepth and still passes, so this
    // limit accepts whatever nesting parse() accepts. It also ends the recursion for a container
    // that was put inside itself.
    if (depth > kMaxDepth) throw UnsupportedError("JSON nested too deeply to encode");
    switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return;
    case Value::Kind::Bool: out += v.asBool() ? "true" : "false"; return;
    case Value::Kind::Int: out += std::to_string(v.asInt()); return;
    case Value::Kind::Double:
        // JSON has no NaN or infinity, so they are refused here, while textOf() does give a text
        // for a bare one.
        if (!std::isfinite(v.asDouble()))
            throw UnsupportedError("cannot write " + formatDouble(v.asDouble()) + " as JSON");
        out += formatDouble(v.asDouble());
        return;
    case Value::Kind::String: encodeString(out, v.asString()); return;
    case Value::Kind::Object: {
        const Object o = v.asObject();
        if (o.empty()) {
            out += "{}";
            return;
        }
        out += '{';
        bool first = true;
        for (const auto& [key, value] : o) {
            if (!first) out += ',';
            first = false;
            if (indent > 0) newline(out, indent, depth + 1);
            encodeString(out, key);
            out += indent > 0 ? ": " : ":";
            encodeValue(out, value, indent, depth + 1);
        }
        if (indent > 0) newline(out, indent, depth);
        out += '}';
        return;
    }
    case Value::Kind::Array: {
        const Array a = v.asArray();
        if (a.empty()) {
            out += "[]";
            return;
        }
        out += '[';
        bool first = true;
        for (const Value& item : a) {
            if (!first) out += ',';
            first = false;
            if (indent > 0) newline(out, indent, depth + 1);
            encodeValue(out, item, indent, depth + 1);
        }
        if (indent > 0) newline(out, indent, depth);
        out += ']';
        return;
    }
    }
}

} // namespace

std::string encode(const Value& value) {
    std::string out;
    encodeValue(out, value, 0, 0);
    return out;
}

std::string encodeIndented(const Value& value, int indent) {
    std::string out;
    encodeValue(out, value, indent, 0);
    return out;
}

// Strings come out bare, without quotes or escapes. Indicator windows and comparison keys are
// built from this text, so Int 20 and Double 20.0 give different keys, and a change of number
// layout would change those keys.
std::string textOf(const Value& value) {
    switch (value.kind()) {
    case Value::Kind::Null: return "null";
    case Value::Kind::Bool: return value.asBool() ? "true" : "false";
    case Value::Kind::Int: return std::to_string(value.asInt());
    case Value::Kind::Double: return formatDouble(value.asDouble());
    case Value::Kind::String: return value.asString();
    case Value::Kind::Object:
    case Value::Kind::Array: return encode(value);
    }
    return "null";
}

// A missing key reads as "null", just like a stored null or the string "null", so callers can
// compare the result with an expected word without checking for the key first.
std::string textOf(const Object& node, std::string_view key) {
    const Value* v = node.find(key);
    return v ? textOf(*v) : std::string("null");
}

// Containers are rebuilt at each level with their order kept; other values are returned as they
// are. A container reachable by two paths becomes two separate copies.
Value deep_copy(const Value& value) {
    if (value.isObject()) {
        Object copy;
        for (const auto& [key, v] : value.asObject()) copy.set(key, deep_copy(v));
        return copy;
    }
    if (value.isArray()) {
        Array copy;
        for (const Value& v : value.asArray()) copy.push_back(deep_copy(v));
        return copy;
    }
    return value;
}

} // namespace kestrow::json
