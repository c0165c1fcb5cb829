/*
 * Numbers are first printed at their final precision, and signs, commas and suffixes are then
 * added to that text, so the checks for zero and for the next suffix see rounded digits rather
 * than the double. Dates are written in one pass over the pattern, where each run of one letter
 * goes to a helper that chooses the form by the letter and the length of the run. No state is kept
 * between calls.
 */
#include "format/en_us_format.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace kestrow::format {

namespace {

constexpr std::string_view kMinus = "\u2212";

constexpr std::array<std::string_view, 12> kMonths = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

// "1234567" → "1,234,567".
std::string grouped(const std::string& digits) {
    std::string out;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A comma goes where the digits still to be written are a multiple of three: "1234567" has
        // n = 7, so before i = 1 and i = 4. Without i > 0, "123" would become ",123".
        if (i > 0 && (n - i) % 3 == 0) out += ',';
        out += digits[i];
    }
    return out;
}

std::string fixed(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// 0 = Sunday (Sakamoto's method).
int weekday(int year, int month, int day) {
    static constexpr int offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day shifts only the dates after
    // it. For 5 March 2024 the sum is 2024 + 506 - 20 + 5 + 2 + 5 = 2522, and 2522 % 7 = 2, a
    // Tuesday.
    if (month < 3) --year;
    return (year + year / 4 - year / 100 + year / 400 + offsets[month - 1] + day) % 7;
}

std::string padded(int value, std::size_t width) {
    std::string text = std::to_string(value);
    // The width is a minimum: 5 at width 2 gives "05", while 2024 at width 1 stays "2024".
    while (text.size() < width)
        text.insert(text.begin(), '0');
    return text;
}

std::string field(const CivilTime& t, char letter, std::size_t count) {
    // Hours 0 and 12 both read 12, and 13 reads 1.
    const int hour12 = t.hour % 12 == 0 ? 12 : t.hour % 12;
    switch (letter) {
    case 'y':
        // The remainder of a negative year is negative in C++; adding 100 brings it back to 0–99,
        // so -1 gives 99.
        if (count == 2) return padded(((t.year % 100) + 100) % 100, 2);
        return padded(t.year, count);
    case 'M':
        // The month indexes the table directly, so it must be 1–12.
        if (count >= 4) return std::string(kMonths[t.month - 1]);
        if (count == 3) return std::string(kMonths[t.month - 1].substr(0, 3));
        return padded(t.month, count);
    case 'd':
        return padded(t.day, count);
    case 'E': {
        const std::string_view name = kWeekdays[weekday(t.year, t.month, t.day)];
        return std::string(count >= 4 ? name : name.substr(0, 3));
    }
    case 'h':
        return padded(hour12, count);
    case 'H':
        return padded(t.hour, count);
    case 'm':
        return padded(t.minute, count);
    case 'a':
        return t.hour < 12 ? "AM" : "PM";
    default:
        return std::string(count, letter);
    }
}

} // namespace

std::string currency(double value, bool cents) {
    if (std::isnan(value)) return "$NaN";
    const std::string sign = std::signbit(value) && value != 0 ? "-" : "";
    const std::string text = fixed(std::fabs(value), cents ? 2 : 0);
    const std::size_t point = text.find('.');
    const std::string whole = text.substr(0, point);
    const std::string fraction = point == std::string::npos ? "" : text.substr(point);
    // The test reads the rounded text, not the value: -0.004 prints as "0.00" and loses its sign,
    // while -0.01 keeps it. Without cents the fraction is empty, which also counts as zero.
    if (sign.size() && whole == "0" && fraction.find_first_not_of(".0") == std::string::npos)
        return "$" + whole + fraction; // rounds to zero: no "-$0.00"
    return sign + "$" + grouped(whole) + fraction;
}

std::string compactCurrency(double value) {
    if (std::isnan(value)) return "$NaN";
    static constexpr std::array<std::string_view, 5> suffixes = {"", "K", "M", "B", "T"};
    const bool negative = value < 0;
    double magnitude = std::fabs(value);
    std::size_t step = 0;
    // Stops at the last suffix however large the value is, so 1.234e15 stays 1234 with "T" and is
    // written "$1,234T"; that is why the whole part is grouped below.
    while (magnitude >= 1000 && step + 1 < suffixes.size()) {
        magnitude /= 1000;
        ++step;
    }
    // Three significant digits; a value that rounds up to 1000 moves to the next suffix.
    auto rounded = [](double m) {
        const int decimals = m >= 100 ? 0 : m >= 10 ? 1 : 2;
        return fixed(m, decimals);
    };
    std::string text = rounded(magnitude);
    // 999'999 becomes 999.999 with "K" and rounds to "1000", so it is divided once more and comes
    // out as "$1M".
    if (std::stod(text) >= 1000 && step + 1 < suffixes.size()) {
        magnitude /= 1000;
        ++step;
        text = rounded(magnitude);
    }
    // Only zeros after a point may go: "1.50" becomes "1.5" and "2.00" becomes "2", but "100" must
    // stay whole.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // Small negative values end here too, so -0.001 gives "$0" without a minus.
    if (text == "0") return "$0";
    return (negative ? "-$" : "$") + grouped(text.substr(0, text.find('.'))) +
           (text.find('.') == std::string::npos ? "" : text.substr(text.find('.'))) +
           std::string(suffixes[step]);
}

std::string signedPercent(double percent) {
    const bool gain = percent >= 0; // false for NaN
    const std::string digits = std::isnan(percent) ? "NaN" : fixed(std::fabs(percent), 1);
    return (gain ? std::string("+") : std::string(kMinus)) + digits + "%";
}

std::string date(const CivilTime& time, std::string_view pattern) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
                out += '\'';
                i += 2;
                continue;
            }
            const std::size_t end = pattern.find('\'', i + 1);
            // With no closing quote, the rest of the pattern is copied as text and the scan ends.
            out += pattern.substr(i + 1, end == std::string_view::npos ? end : end - i - 1);
            i = end == std::string_view::npos ? pattern.size() : end + 1;
            continue;
        }
        const bool isField = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!isField) {
            out += c;
            ++i;
            continue;
        }
        std::size_t count = 1;
        // The whole run is one field: in "MMM d, y" the three letters give "Mar" in one step, not
        // three month numbers.
        while (i + count < pattern.size() && pattern[i + count] == c)
            ++count;
        out += field(time, c, count);
        i += count;
    }
    return out;
}

} // namespace kestrow::format
