#pragma once

// The end of an asynchronous AI step: its value, or the error it failed with, handed to one
// callback on the event loop. get() rethrows the error, so a caller catches exactly as it would
// around a synchronous call.

#include <exception>
#include <functional>
#include <optional>
#include <utility>

namespace kestrow::ai {

template <class T> class Outcome {
public:
    static Outcome of(T value) {
        Outcome o;
        o.value_ = std::move(value);
        return o;
    }
    static Outcome failed(std::exception_ptr error) {
        Outcome o;
        o.error_ = std::move(error);
        return o;
    }
    // The error currently being handled, for a catch (...) block.
    static Outcome current() { return failed(std::current_exception()); }

    bool ok() const { return !error_; }
    std::exception_ptr error() const { return error_; }
    const T& get() const {
        if (error_) std::rethrow_exception(error_);
        return *value_;
    }

private:
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <class T> using Then = std::function<void(Outcome<T>)>;

} // namespace kestrow::ai
