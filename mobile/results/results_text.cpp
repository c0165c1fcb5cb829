/*
 * Formats percentages, money and days as US English text whatever the language of the device,
 * through one locale object made at first use. Money that is NaN or infinite counts as 0.
 */
#include "results_text.h"

#include <QLocale>

#include <cmath>

namespace kestrow {

namespace {

const QLocale& english() {
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

const QString kMinus = QStringLiteral("\u2212");

} // namespace

QString signedPercent(double percent) {
    const bool gain = percent >= 0;
    const double size = std::isnan(percent) ? 0.0 : std::fabs(percent);
    return (gain ? QStringLiteral("+") : kMinus) + english().toString(size, 'f', 1) +
           QStringLiteral("%");
}

QString simpleCurrency(double value) {
    if (!std::isfinite(value)) value = 0;
    const QString digits = english().toString(std::fabs(value), 'f', 2);
    // The rounded digits have a say in the sign, so -0.004 gives $0.00 and not -$0.00.
    return (value < 0 && digits != QLatin1String("0.00") ? QStringLiteral("-$") : QStringLiteral("$")) +
           digits;
}

QString compactCurrency(double value) {
    if (!std::isfinite(value)) value = 0;
    const double size = std::fabs(value);
    struct Unit {
        double at;
        const char* suffix;
    };
    static const Unit units[] = {{1e12, "T"}, {1e9, "B"}, {1e6, "M"}, {1e3, "K"}};
    QString body;
    for (const Unit& unit : units) {
        double scaled = size / unit.at;
        // The rounded size picks the unit, so a value just below a unit moves up to it: 960,000 is
        // 0.96 of a million, rounds to 1.0 and reads 1M, while 940,000 stays 940K.
        if (std::round(scaled * 10) / 10 < 1) continue;
        // Two significant digits at least, all the integer digits otherwise: 1.5K, 12K, 123K.
        const int decimals = scaled < 9.95 ? 1 : 0;
        scaled = std::round(scaled * std::pow(10, decimals)) / std::pow(10, decimals);
        body = QString::number(scaled, 'f', decimals);
        if (body.endsWith(QLatin1String(".0"))) body.chop(2);
        body += QLatin1String(unit.suffix);
        break;
    }
    // Reached when even K is too large a unit: 949 stays 949, and -0.4 becomes 0 and loses its
    // minus.
    if (body.isEmpty()) body = QString::number(std::round(size), 'f', 0);
    return (value < 0 && body != QLatin1String("0") ? QStringLiteral("-$") : QStringLiteral("$")) +
           body;
}

QString dayText(const QDateTime& day, const QString& pattern) {
    return day.isValid() ? english().toString(day.date(), pattern) : QString();
}

} // namespace kestrow
