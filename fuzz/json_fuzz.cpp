// Any text must parse into a value or fail with a FormatError; a parsed value must encode and
// parse back to an equal value.

#include "errors.h"
#include "json.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kestrow;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json::Value value;
    try {
        value = json::parse(text);
    } catch (const FormatError&) {
        return 0;
    }
    std::string compact;
    try {
        compact = json::encode(value);
    } catch (const UnsupportedError&) {
        return 0; // a number that overflowed to infinity has no JSON form
    }
    const json::Value back = json::parse(compact);
    if (!(back == value) || json::encode(back) != compact) {
        std::fprintf(stderr, "round trip changed the value: %s\n", compact.c_str());
        std::abort();
    }
    if (!(json::parse(json::encodeIndented(value)) == value)) {
        std::fprintf(stderr, "indented round trip changed the value: %s\n", compact.c_str());
        std::abort();
    }
    return 0;
}
