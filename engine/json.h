#pragma once

// The JSON value model shared by the engine and the application.
//
// Objects and arrays are handles to shared, mutable containers: copying a Value copies the handle,
// so a strategy node keeps its identity however it is passed around, and edits through any
// handle are seen through every other. `deep_copy` makes a structure that shares nothing.

#include "errors.h"

#include <atomic>
#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace kestrow::json {

struct ObjectData;
struct ArrayData;
struct TextData;
class Value;

// Each frees its container when the last handle lets go (defined with the containers).
void destroy(ObjectData* data) noexcept;
void destroy(ArrayData* data) noexcept;
void destroy(const TextData* data) noexcept;

namespace detail {

// A counted handle of one pointer to a container that holds its own count (`refs`, starting at
// 1 for a new one). A std::shared_ptr takes two pointers: with this a Value is 16 bytes instead of
// 24, and the result map holds millions of numbers. Counts change atomically, as a shared_ptr's
// do, since a result is made in a worker and read on the event loop.
template <class T> class Handle {
public:
    Handle() = default;
    // Takes a new container, whose count is already 1.
    explicit Handle(T* fresh) noexcept : p_(fresh) {}
    Handle(const Handle& other) noexcept : p_(other.p_) {
        if (p_) p_->refs.fetch_add(1, std::memory_order_relaxed);
    }
    Handle(Handle&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Handle& operator=(Handle other) noexcept {
        std::swap(p_, other.p_);
        return *this;
    }
    ~Handle() {
        if (p_ && p_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) destroy(p_);
    }

    T* get() const noexcept { return p_; }
    T* operator->() const noexcept { return p_; }
    T& operator*() const noexcept { return *p_; }
    friend bool operator==(const Handle& a, const Handle& b) noexcept { return a.p_ == b.p_; }

private:
    T* p_ = nullptr;
};

} // namespace detail

// An insertion-ordered map from text to Value: a new key goes last, setting an existing key keeps
// its place, removing closes the gap.
class Object {
public:
    using Entry = std::pair<std::string, Value>;

    Object(); // a new, empty container

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    bool contains(std::string_view key) const;
    // Pointer to the stored value, or nullptr when the key is absent.
    const Value* find(std::string_view key) const;
    Value* find(std::string_view key);
    // The stored value, or null when the key is absent.
    Value get(std::string_view key) const;
    void set(std::string_view key, Value value);
    // The stored value; a missing key is added last with null.
    Value& operator[](std::string_view key);
    bool remove(std::string_view key);
    void clear();

    const std::vector<Entry>& entries() const;
    std::vector<Entry>::const_iterator begin() const;
    std::vector<Entry>::const_iterator end() const;

    // Identity: the same container, not equal content.
    bool same(const Object& other) const { return data_ == other.data_; }
    const void* identity() const { return data_.get(); }

private:
    detail::Handle<ObjectData> data_;
};

class Array {
public:
    Array(); // a new, empty container
    Array(std::initializer_list<Value> values);

    std::size_t size() const;
    bool empty() const { return size() == 0; }
    // Checked access: an index out of range is a range error, never undefined behaviour.
    Value& at(std::size_t i);
    const Value& at(std::size_t i) const;
    Value& operator[](std::size_t i) { return at(i); }
    const Value& operator[](std::size_t i) const { return at(i); }
    void push_back(Value value);
    void insert(std::size_t position, Value value);
    void erase(std::size_t position);
    void clear();

    std::vector<Value>& items();
    const std::vector<Value>& items() const;
    std::vector<Value>::iterator begin();
    std::vector<Value>::iterator end();
    std::vector<Value>::const_iterator begin() const;
    std::vector<Value>::const_iterator end() const;

    bool same(const Array& other) const { return data_ == other.data_; }
    const void* identity() const { return data_.get(); }

private:
    detail::Handle<ArrayData> data_;
};

class Value {
public:
    enum class Kind { Null, Bool, Int, Double, String, Object, Array };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool b) : v_(b) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    Value(T i) : v_(static_cast<std::int64_t>(i)) {}
    Value(double d) : v_(d) {}
    Value(const char* s) : v_(makeText(std::string(s))) {}
    Value(std::string s) : v_(makeText(std::move(s))) {}
    Value(std::string_view s) : v_(makeText(std::string(s))) {}
    Value(Object o) : v_(std::move(o)) {}
    Value(Array a) : v_(std::move(a)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }
    bool isBool() const { return kind() == Kind::Bool; }
    bool isInt() const { return kind() == Kind::Int; }
    bool isDouble() const { return kind() == Kind::Double; }
    bool isNumber() const { return isInt() || isDouble(); }
    bool isString() const { return kind() == Kind::String; }
    bool isObject() const { return kind() == Kind::Object; }
    bool isArray() const { return kind() == Kind::Array; }
    // Yes/no keys count as set only when they hold the boolean true.
    bool isTrue() const { return isBool() && std::get<bool>(v_); }

    // Typed access; a value of another kind is a TypeError.
    bool asBool() const;
    std::int64_t asInt() const;
    double asDouble() const; // an integer or a real
    const std::string& asString() const;
    Object asObject() const;
    Array asArray() const;

    // Same container for objects and arrays; equal value otherwise.
    bool same(const Value& other) const;

    // Deep equality: kinds must match (1 and 1.0 differ), objects compare in key order.
    friend bool operator==(const Value& a, const Value& b);

private:
    // A text is never changed in place, so copies share it. Held by one pointer, like the
    // containers, it keeps a Value at 16 bytes: the result map holds millions of numbers.
    using Text = detail::Handle<const TextData>;
    static Text makeText(std::string text);
    std::variant<std::monostate, bool, std::int64_t, double, Text, Object, Array> v_;
};

struct ObjectData {
    mutable std::atomic<std::uint32_t> refs{1};
    std::vector<Object::Entry> entries;
    // Built only once an object grows large (registries, tables); small nodes search linearly.
    std::unordered_map<std::string, std::size_t> index;
};

struct ArrayData {
    mutable std::atomic<std::uint32_t> refs{1};
    std::vector<Value> items;
};

struct TextData {
    mutable std::atomic<std::uint32_t> refs{1};
    std::string text;
};

// Read for every element of every list, so defined where the loops can inline them.
inline std::size_t Array::size() const { return data_->items.size(); }
inline std::vector<Value>& Array::items() { return data_->items; }
inline const std::vector<Value>& Array::items() const { return data_->items; }

// Parsing fails with FormatError for invalid JSON (anything but white space after the value,
// a NUL byte included), invalid UTF-8 and nesting deeper than kMaxDepth, worded as
// "invalid JSON at line L, column C: <what>" with the text as its source. A number written
// without fraction or exponent becomes an integer.
inline constexpr int kMaxDepth = 1000;
Value parse(std::string_view text);

// Compact ("{"a":1,"b":[2.0]}"), or with the given indent per level ("    " for strategy
// files). NaN and infinities cannot be written as JSON: encoding one fails with
// UnsupportedError.
std::string encode(const Value& value);
std::string encodeIndented(const Value& value, int indent = 4);

// The one text form of a value used wherever a node value is parsed or turned into text: a
// text unchanged, null "null", "true"/"false", integers in decimal, reals as the shortest
// round-trip text with a decimal point, containers as compact JSON.
std::string textOf(const Value& value);
// The text form of node[key]; a missing key reads "null".
std::string textOf(const Object& node, std::string_view key);

// Shortest round-trip text of a real, always with a decimal point ("20.0", "0.1", "1e+21");
// "NaN", "Infinity" and "-Infinity" for the non-finite values.
std::string formatDouble(double d);

// A fresh structure equal to `value` that shares no container with it.
Value deep_copy(const Value& value);

} // namespace kestrow::json
