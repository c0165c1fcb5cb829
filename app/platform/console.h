#pragma once

#include <QString>

namespace kestrow {

// A plain diagnostic line on standard output: no level, no log file.
void consoleLine(const QString& line);

} // namespace kestrow
