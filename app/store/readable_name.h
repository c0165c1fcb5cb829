#pragma once

#include <QString>

namespace kestrow {

// A fresh random name for a strategy or an AI reply that has none: an adjective, a noun and
// four lower-case hexadecimal digits joined by hyphens ("quiet-harbor-3fa1"). Printed to the
// console.
QString generate_name();

} // namespace kestrow
