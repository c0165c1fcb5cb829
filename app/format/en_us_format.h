#pragma once

// Numbers and dates as the screens write them, in English (United States). Qt-free, so the
// results, library and report screens and their tests share one copy of each rule.

#include <string>
#include <string_view>

namespace kestrow::format {

// "$12,345.68"; "-$12.50" below zero. Without cents the value is rounded to whole dollars
// ("$12,346"). A value that is not a number gives "$NaN".
std::string currency(double value, bool cents = true);

// Three significant digits at most, trailing zeros dropped, with K, M, B or T:
// 950 → "$950", 12'000 → "$12K", 12'345 → "$12.3K", 1'500'000 → "$1.5M", −2'000 → "-$2K".
std::string compactCurrency(double value);

// "+" for 0 and above, else "−" (U+2212, also for a value that is not a number); the absolute
// value with one decimal; "%". 12.345 → "+12.3%", −3.21 → "−3.2%".
std::string signedPercent(double percent);

struct CivilTime {
    int year = 1970;
    int month = 1; // 1–12
    int day = 1;
    int hour = 0; // 0–23
    int minute = 0;
};

// Writes `time` by a date pattern: y (the year, unpadded), yy (two digits), yyyy, M, MM, MMM
// ("Jan"), MMMM ("January"), d, dd, EEE ("Fri"), EEEE ("Friday"), h (1–12), hh, H, HH, m, mm,
// a ("AM"/"PM"); text between single quotes is copied, and '' is one quote. Other characters
// are copied as they are. "MMM d, y" → "Mar 5, 2024"; "MMM ''yy" → "Mar '24".
std::string date(const CivilTime& time, std::string_view pattern);

} // namespace kestrow::format
