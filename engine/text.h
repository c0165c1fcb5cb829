#pragma once

// Small text routines shared by the engine's readers and writers. Tickers, keys and the
// strategy language are ASCII, so case and white space are ASCII here too.

#include <string>
#include <string_view>
#include <vector>

namespace kestrow::text {

bool isSpace(char c);
// Without leading and trailing white space.
std::string_view trim(std::string_view s);
std::string upperAscii(std::string_view s);
std::string lowerAscii(std::string_view s);
std::string joined(const std::vector<std::string>& items, std::string_view separator);

} // namespace kestrow::text
