#pragma once

// The en_US texts of the results screens: money, compact money, signed percentages and the day
// patterns they show.

#include <QDateTime>
#include <QString>

namespace kestrow {

// "+12.3%", "−3.2%" (U+2212), "+0.0%"; a value that is not a number gets the minus sign.
QString signedPercent(double percent);
// "$10,000.00", "-$12.50".
QString simpleCurrency(double value);
// "$999", "$1.5K", "$12K", "$1.2M".
QString compactCurrency(double value);
// The day in a pattern of the en_US locale ("MMM d, y", "MMM y", "MMM ''yy", "EEE, MMM d").
QString dayText(const QDateTime& day, const QString& pattern);

} // namespace kestrow
