#include "json.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <limits>

namespace kestrow::json {

namespace {

// Objects at least this large keep a hash index next to their ordered entries.
constexpr std::size_t kIndexThreshold = 16;

void rebuildIndex(ObjectData& d) {
    d.index.clear();
    if (d.entries.size() < kIndexThreshold) return;
    d.index.reserve(d.entries.size());
    for (std::size_t i = 0; i < d.entries.size(); ++i) d.index.emplace(d.entries[i].first, i);
}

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

Object::Object() : data_(std::make_shared<ObjectData>()) {}

std::size_t Object::size() const { return data_->entries.size(); }

bool Object::contains(std::string_view key) const { return findIndex(*data_, key) >= 0; }

const Value* Object::find(std::string_view key) const {
    const auto i = findIndex(*data_, key);
    return i < 0 ? nullptr : &data_->entries[static_cast<std::size_t>(i)].second;
}

Value* Object::find(std::string_view key) {
    const auto i = findIndex(*data_, key);
    return i < 0 ? nullptr : &data_->entries[static_cast<std::size_t>(i)].second;
}

Value Object::get(std::string_view key) const {
    const Value* v = find(key);
    return v ? *v : Value();
}

void Object::set(std::string_view key, Value value) { (*this)[key] = std::move(value); }

Value& Object::operator[](std::string_view key) {
    if (Value* v = find(key)) return *v;
    auto& d = *data_;
    d.entries.emplace_back(std::string(key), Value());
    if (!d.index.empty())
        d.index.emplace(std::string(key), d.entries.size() - 1);
    else if (d.entries.size() >= kIndexThreshold)
        rebuildIndex(d);
    return d.entries.back().second;
}

bool Object::remove(std::string_view key) {
    const auto i = findIndex(*data_, key);
    if (i < 0) return false;
    data_->entries.erase(data_->entries.begin() + i);
    rebuildIndex(*data_);
    return true;
}

void Object::clear() {
    data_->entries.clear();
    data_->index.clear();
}

const std::vector<Object::Entry>& Object::entries() const { return data_->entries; }
std::vector<Object::Entry>::const_iterator Object::begin() const { return data_->entries.begin(); }
std::vector<Object::Entry>::const_iterator Object::end() const { return data_->entries.end(); }

// ---- Array ----

Array::Array() : data_(std::make_shared<ArrayData>()) {}
Array::Array(std::initializer_list<Value> values) : Array() { data_->items.assign(values); }

std::size_t Array::size() const { return data_->items.size(); }
Value& Array::at(std::size_t i) { return data_->items.at(i); }
const Value& Array::at(std::size_t i) const { return data_->items.at(i); }
void Array::push_back(Value value) { data_->items.push_back(std::move(value)); }

void Array::insert(std::size_t position, Value value) {
    if (position > size()) throw std::out_of_range("array insert position out of range");
    data_->items.insert(data_->items.begin() + static_cast<std::ptrdiff_t>(position),
                        std::move(value));
}

void Array::erase(std::size_t position) {
    if (position >= size()) throw std::out_of_range("array erase position out of range");
    data_->items.erase(data_->items.begin() + static_cast<std::ptrdiff_t>(position));
}

void Array::clear() { data_->items.clear(); }
std::vector<Value>& Array::items() { return data_->items; }
const std::vector<Value>& Array::items() const { return data_->items; }
std::vector<Value>::iterator Array::begin() { return data_->items.begin(); }
std::vector<Value>::iterator Array::end() { return data_->items.end(); }
std::vector<Value>::const_iterator Array::begin() const { return data_->items.begin(); }
std::vector<Value>::const_iterator Array::end() const { return data_->items.end(); }

// ---- Value ----

bool Value::asBool() const {
    if (!isBool()) wrongKind("boolean");
    return std::get<bool>(v_);
}

std::int64_t Value::asInt() const {
    if (!isInt()) wrongKind("integer");
    return std::get<std::int64_t>(v_);
}

double Value::asDouble() const {
    if (isInt()) return static_cast<double>(std::get<std::int64_t>(v_));
    if (!isDouble()) wrongKind("number");
    return std::get<double>(v_);
}

const std::string& Value::asString() const {
    if (!isString()) wrongKind("string");
    return std::get<std::string>(v_);
}

Object Value::asObject() const {
    if (!isObject()) wrongKind("object");
    return std::get<Object>(v_);
}

Array Value::asArray() const {
    if (!isArray()) wrongKind("array");
    return std::get<Array>(v_);
}

bool Value::same(const Value& other) const {
    if (kind() != other.kind()) return false;
    if (isObject()) return std::get<Object>(v_).same(std::get<Object>(other.v_));
    if (isArray()) return std::get<Array>(v_).same(std::get<Array>(other.v_));
    return *this == other;
}

bool operator==(const Value& a, const Value& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
    case Value::Kind::Null: return true;
    case Value::Kind::Bool: return a.asBool() == b.asBool();
    case Value::Kind::Int: return a.asInt() == b.asInt();
    case Value::Kind::Double: return a.asDouble() == b.asDouble();
    case Value::Kind::String: return a.asString() == b.asString();
    case Value::Kind::Object: {
        const Object x = a.asObject(), y = b.asObject();
        if (x.same(y)) return true;
        if (x.size() != y.size()) return false;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const auto &ex = x.entries()[i], &ey = y.entries()[i];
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
    Value result;

    bool null() override { return add(Value()); }
    bool boolean(bool v) override { return add(Value(v)); }
    bool number_integer(number_integer_t v) override { return add(Value(v)); }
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
        pendingKey_ = std::move(k);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(Value(Array())); }
    bool end_array() override { return close(); }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) override {
        error_ = ex.what();
        return false;
    }

    const std::string& error() const { return error_; }
    bool tooDeep() const { return tooDeep_; }

private:
    std::vector<Value> stack_;
    std::string pendingKey_;
    std::string error_;
    bool tooDeep_ = false;

    bool add(Value v) {
        if (stack_.empty()) {
            result = std::move(v);
        } else if (stack_.back().isObject()) {
            stack_.back().asObject().set(pendingKey_, std::move(v));
        } else {
            stack_.back().asArray().push_back(std::move(v));
        }
        return true;
    }

    bool open(Value container) {
        if (static_cast<int>(stack_.size()) >= kMaxDepth) {
            tooDeep_ = true;
            return false;
        }
        add(container);
        stack_.push_back(std::move(container));
        return true;
    }

    bool close() {
        stack_.pop_back();
        return true;
    }
};

// A strict reader for the JSON our files and services mostly hold: ASCII text with the
// one-character escapes, and numbers that fit an int64 or a finite double. It builds exactly the
// Values the Builder would, but declines anything else (invalid input included, and nesting
// deeper than kFastDepth, to bound its recursion), and parse() then hands the text to the full
// decoder, which accepts the rest and words every error. The full decoder costs several times
// as much per byte, which large bar pages feel.
class FastReader {
public:
    explicit FastReader(std::string_view text) : p_(text.data()), end_(text.data() + text.size()) {}

    bool read(Value& out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        return p_ == end_;
    }

private:
    static constexpr int kFastDepth = 128;

    const char* p_;
    const char* end_;

    void skipSpace() {
        while (p_ != end_ && (*p_ == ' ' || *p_ == '\n' || *p_ == '\r' || *p_ == '\t'))
            ++p_;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() ||
            std::string_view(p_, word.size()) != word)
            return false;
        p_ += word.size();
        return true;
    }

    static bool isDigit(char c) { return c >= '0' && c <= '9'; }

    bool digits() {
        if (p_ == end_ || !isDigit(*p_)) return false;
        while (p_ != end_ && isDigit(*p_))
            ++p_;
        return true;
    }

    bool number(Value& out) {
        const char* start = p_;
        if (*p_ == '-') ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (!digits()) {
            return false;
        }
        const std::size_t integerDigits = static_cast<std::size_t>(p_ - start) - (*start == '-');
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (!digits()) return false;
            integer = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (!digits()) return false;
            integer = false;
        }
        if (integer) {
            // Eighteen digits always fit; longer ones may become reals, which is the full
            // decoder's call.
            if (integerDigits > 18) return false;
            std::int64_t i = 0;
            const auto [ptr, ec] = std::from_chars(start, p_, i);
            if (ec != std::errc() || ptr != p_) return false;
            out = Value(i);
            return true;
        }
        double d = 0;
        const auto [ptr, ec] = std::from_chars(start, p_, d);
        if (ec != std::errc() || ptr != p_ || !std::isfinite(d)) return false;
        out = Value(d);
        return true;
    }

    bool string(std::string& out) {
        ++p_; // the opening quote
        for (;;) {
            const char* run = p_;
            while (p_ != end_) {
                const auto c = static_cast<unsigned char>(*p_);
                if (c < 0x20 || c >= 0x80 || c == '"' || c == '\\') break;
                ++p_;
            }
            out.append(run, p_);
            if (p_ == end_) return false;
            const char c = *p_++;
            if (c == '"') return true;
            if (c != '\\' || p_ == end_) return false;
            switch (*p_++) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default: return false; // \u escapes and bad ones
            }
        }
    }

    bool value(Value& out, int depth) {
        if (p_ == end_) return false;
        switch (*p_) {
        case '{': return object(out, depth + 1);
        case '[': return array(out, depth + 1);
        case '"': {
            std::string s;
            if (!string(s)) return false;
            out = Value(std::move(s));
            return true;
        }
        case 't': out = Value(true); return literal("true");
        case 'f': out = Value(false); return literal("false");
        case 'n': out = Value(); return literal("null");
        default: return number(out);
        }
    }

    bool object(Value& out, int depth) {
        if (depth > kFastDepth) return false;
        ++p_;
        Object object;
        skipSpace();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            out = Value(std::move(object));
            return true;
        }
        std::string key;
        for (;;) {
            if (p_ == end_ || *p_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            skipSpace();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            skipSpace();
            Value item;
            if (!value(item, depth)) return false;
            object.set(key, std::move(item)); // a repeated key keeps its place, the last wins
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == '}') break;
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
        ++p_;
        out = Value(std::move(object));
        return true;
    }

    bool array(Value& out, int depth) {
        if (depth > kFastDepth) return false;
        ++p_;
        Array array;
        skipSpace();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            out = Value(std::move(array));
            return true;
        }
        for (;;) {
            Value item;
            if (!value(item, depth)) return false;
            array.items().push_back(std::move(item));
            skipSpace();
            if (p_ == end_) return false;
            if (*p_ == ']') break;
            if (*p_ != ',') return false;
            ++p_;
            skipSpace();
        }
        ++p_;
        out = Value(std::move(array));
        return true;
    }
};

} // namespace

Value parse(std::string_view text) {
    if (Value fast; FastReader(text).read(fast)) return fast;
    Builder builder;
    bool ok = false;
    try {
        ok = nlohmann::json::sax_parse(text.begin(), text.end(), &builder,
                                       nlohmann::json::input_format_t::json, true);
    } catch (const nlohmann::json::exception& e) {
        throw FormatError(e.what(), std::string(text));
    }
    if (builder.tooDeep()) throw FormatError("JSON nested too deeply", std::string(text));
    if (!ok) {
        throw FormatError(builder.error().empty() ? "invalid JSON" : builder.error(),
                          std::string(text));
    }
    return std::move(builder.result);
}

// ---- encoding ----

std::string formatDouble(double d) {
    if (std::isnan(d)) return "NaN";
    if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
    // Shortest round-trip digits first, then laid out like a script language prints numbers:
    // plain positional form for magnitudes in [1e-6, 1e21), exponent form outside.
    char buf[64];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    const std::string sci(buf, end);
    const bool negative = sci[0] == '-';
    const std::size_t ePos = sci.find('e');
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < ePos; ++i)
        if (sci[i] != '.') digits += sci[i];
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
    if (magnitude == 0) return out + "0.0";
    const int pointAt = exponent + 1; // digits before the decimal point
    if (pointAt <= 0) {
        out += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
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

void encodeValue(std::string& out, const Value& v, int indent, int depth) {
    if (depth > kMaxDepth) throw UnsupportedError("JSON nested too deeply to encode");
    switch (v.kind()) {
    case Value::Kind::Null: out += "null"; return;
    case Value::Kind::Bool: out += v.asBool() ? "true" : "false"; return;
    case Value::Kind::Int: out += std::to_string(v.asInt()); return;
    case Value::Kind::Double:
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

std::string textOf(const Object& node, std::string_view key) {
    const Value* v = node.find(key);
    return v ? textOf(*v) : std::string("null");
}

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
