#include "numbers.h"

#include "errors.h"
#include "text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestrow::numbers {

namespace {

// Checks the decimal grammar by hand: from_chars alone would also take "inf", "nan" and
// "1e" prefixes of longer texts.
bool isDecimalLiteral(std::string_view s) {
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t intDigits = 0, fracDigits = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++intDigits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++fracDigits;
    }
    if (intDigits + fracDigits == 0) return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    return i == s.size();
}

// The power of ten of the first nonzero digit of a literal that passed isDecimalLiteral (no
// sign), exponent included; saturates far beyond the double range. Zero digits only give 0.
std::int64_t decimalMagnitude(std::string_view s) {
    constexpr std::int64_t kFar = 1'000'000'000;
    const size_t e = s.find_first_of("eE");
    const std::string_view mantissa = s.substr(0, e);
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t lead = mantissa.find_first_of("123456789");
    if (lead == std::string_view::npos) return 0;
    std::int64_t magnitude = lead < point ? static_cast<std::int64_t>(point - lead - 1)
                                          : -static_cast<std::int64_t>(lead - point);
    if (e != std::string_view::npos) {
        size_t i = e + 1;
        const bool negative = s[i] == '-';
        if (s[i] == '+' || s[i] == '-') ++i;
        std::int64_t exponent = 0;
        for (; i < s.size() && exponent < kFar; ++i)
            exponent = exponent * 10 + (s[i] - '0');
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

std::optional<double> parseDecimal(std::string_view s) {
    if (!isDecimalLiteral(s)) return std::nullopt;
    bool negative = false;
    if (s.front() == '+' || s.front() == '-') {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    double value = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ptr != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // from_chars leaves the value untouched on overflow and underflow; tell them apart by
        // the decimal magnitude of the leading digit, exponent included.
        value = decimalMagnitude(s) > 0 ? HUGE_VAL : 0.0;
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

} // namespace

std::optional<double> tryParseDouble(std::string_view text) {
    const std::string_view s = text::trim(text);
    if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
    if (s == "Infinity" || s == "+Infinity") return std::numeric_limits<double>::infinity();
    if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
    return parseDecimal(s);
}

double parseDouble(std::string_view text) {
    if (auto v = tryParseDouble(text)) return *v;
    throw FormatError("Invalid double", std::string(text));
}

std::optional<double> tryParsePlainDouble(std::string_view text) {
    auto v = parseDecimal(text::trim(text));
    if (!v || !std::isfinite(*v)) return std::nullopt;
    return v;
}

std::optional<std::int64_t> tryParseInt(std::string_view text) {
    std::string_view s = text::trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), magnitude);
    if (ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    constexpr auto maxPositive = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative && magnitude > maxPositive) return std::nullopt;
    if (negative && magnitude > maxPositive + 1) return std::nullopt;
    if (negative) return magnitude == maxPositive + 1 ? std::numeric_limits<std::int64_t>::min()
                                                       : -static_cast<std::int64_t>(magnitude);
    return static_cast<std::int64_t>(magnitude);
}

std::int64_t parseInt(std::string_view text) {
    if (auto v = tryParseInt(text)) return *v;
    throw FormatError("Invalid radix-10 number", std::string(text));
}

} // namespace kestrow::numbers

namespace kestrow::numbers {

std::string toStringAsFixed(double value, int digits) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
    // to_chars in fixed form with a large precision writes the exact decimal expansion of the
    // double (every binary fraction ends within 1074 digits); round that text by hand so that an
    // exact tie goes away from zero, unlike printf's ties-to-even.
    char buf[1600];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, std::fabs(value),
                                         std::chars_format::fixed, 1100);
    std::string exact(buf, end);
    const std::size_t point = exact.find('.');
    std::string whole = exact.substr(0, point);
    std::string frac = exact.substr(point + 1);
    const bool roundUp = frac[static_cast<std::size_t>(digits)] >= '5';
    std::string kept = whole + frac.substr(0, static_cast<std::size_t>(digits));
    if (roundUp) {
        int i = static_cast<int>(kept.size()) - 1;
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    const std::size_t wholeDigits = kept.size() - static_cast<std::size_t>(digits);
    std::string out = std::signbit(value) ? "-" : "";
    out += kept.substr(0, wholeDigits);
    if (digits > 0) out += "." + kept.substr(wholeDigits);
    return out;
}

} // namespace kestrow::numbers
