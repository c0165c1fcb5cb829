#pragma once

#include <stdexcept>
#include <string>

namespace kestrow {

// Every failure the system reports carries the exact text a user or a caller sees.
class Error : public std::runtime_error {
public:
    explicit Error(const std::string& message) : std::runtime_error(message) {}
    std::string message() const { return what(); }
};

// A text that should hold a number, JSON or a strategy and does not; `source` is the offending
// text when there is one.
class FormatError : public Error {
public:
    explicit FormatError(const std::string& message, std::string source = {})
        : Error(message), source_(std::move(source)) {}
    const std::string& source() const { return source_; }

private:
    std::string source_;
};

// A value of the wrong kind where a tree or a request needs another.
class TypeError : public Error {
public:
    using Error::Error;
};

class ArgumentError : public Error {
public:
    using Error::Error;
};

class StateError : public Error {
public:
    using Error::Error;
};

class UnsupportedError : public Error {
public:
    using Error::Error;
};

// A market-data request that the service refused or answered in a shape we cannot use.
class HttpError : public Error {
public:
    explicit HttpError(const std::string& message, int status = 0, bool noAnswer = false)
        : Error(message), status_(status), noAnswer_(noAnswer) {}
    int status() const { return status_; }
    // A failure that may pass by itself: no connection or no whole answer in time, a refusal
    // for too many requests, or a fault of the service.
    bool transient() const { return noAnswer_ || status_ == 429 || status_ >= 500; }

private:
    int status_;
    bool noAnswer_;
};

// A strategy or date range that cannot be back-tested; callers show the message unchanged.
class BacktestException : public Error {
public:
    using Error::Error;
};

class AiError : public Error {
public:
    using Error::Error;
};

} // namespace kestrow
