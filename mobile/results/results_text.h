#pragma once

// The shared en_US formats as the results screens use them: Qt texts in, Qt texts out.

#include "format/en_us_format.h"

#include <QDateTime>
#include <QString>

namespace kestrow {

inline QString signedPercent(double percent) {
    return QString::fromStdString(format::signedPercent(percent));
}
inline QString simpleCurrency(double value) {
    return QString::fromStdString(format::currency(value));
}
inline QString compactCurrency(double value) {
    return QString::fromStdString(format::compactCurrency(value));
}
// The day by a pattern of the shared module ("MMM d, y", "MMM y", "MMM ''yy", "EEE, MMM d");
// empty for an invalid day.
inline QString dayText(const QDateTime& day, const char* pattern) {
    if (!day.isValid()) return {};
    const QDate d = day.date();
    return QString::fromStdString(format::date({d.year(), d.month(), d.day(), 0, 0}, pattern));
}

} // namespace kestrow
