#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Number texts of strategies, requests and settings, read the same way whatever the process
// locale is (the UI toolkit sets one).
namespace kestrow::numbers {

// A decimal floating-point text: optional sign, digits with an optional fraction, optional
// exponent; surrounding white space ignored; also "NaN", "Infinity" and "-Infinity".
// Hexadecimal and other forms are refused.
std::optional<double> tryParseDouble(std::string_view text);

// As tryParseDouble, failing with the format error "Invalid double" that carries the text.
double parseDouble(std::string_view text);

// A plain decimal number only: optional sign, digits, optional fraction and exponent, surrounding
// white space ignored; no NaN, no infinity. For numbers typed by the user.
std::optional<double> tryParsePlainDouble(std::string_view text);

// A whole number: optional sign and decimal digits, surrounding white space ignored. Out of the
// 64-bit range counts as not a number.
std::optional<std::int64_t> tryParseInt(std::string_view text);

// As tryParseInt, failing with a format error "Invalid radix-10 number" that carries the text.
std::int64_t parseInt(std::string_view text);


} // namespace kestrow::numbers

namespace kestrow::numbers {

// Exactly `digits` decimals, the exact binary value rounded half away from zero, as a script
// language's toStringAsFixed prints it ("0.46", "-3.0"; -0.0 keeps its sign).
std::string toStringAsFixed(double value, int digits);

} // namespace kestrow::numbers
