// Any text must parse into a value or fail with a FormatError in our own words; a parsed value
// must encode and parse back to an equal value. Two independent strict parsers keep the reader
// honest: a text it accepts must be a complete JSON text to both, and a text that simdjson
// accepts must not be refused.

#include "errors.h"
#include "json.h"

#include <nlohmann/json.hpp>
#include <simdjson.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace kestrow;

namespace {

[[noreturn]] void finding(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

simdjson::error_code simdjsonVerdict(std::string_view text) {
    static simdjson::dom::parser parser;
    const simdjson::padded_string padded(text);
    simdjson::dom::element ignored;
    return parser.parse(padded).get(ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const simdjson::error_code strict = simdjsonVerdict(text);
    json::Value value;
    try {
        value = json::parse(text);
    } catch (const FormatError& e) {
        if (!e.message().starts_with("invalid JSON"))
            finding("error not in our words", e.message());
        // simdjson nests deeper and refuses no number that fits a double; we read integers
        // beyond 64 bits as reals, which simdjson refuses.
        const bool tooDeep = e.message().find("nested deeper") != std::string::npos;
        if (strict == simdjson::SUCCESS && !tooDeep) finding("refused a JSON text", e.message());
        return 0;
    }
    if (!nlohmann::json::accept(text)) finding("accepted what nlohmann-json refuses", text);
    if (strict != simdjson::SUCCESS && strict != simdjson::NUMBER_ERROR)
        finding("accepted what simdjson refuses", simdjson::error_message(strict));
    std::string compact;
    try {
        compact = json::encode(value);
    } catch (const UnsupportedError&) {
        return 0; // a number that overflowed to infinity has no JSON form
    }
    const json::Value back = json::parse(compact);
    if (!(back == value) || json::encode(back) != compact)
        finding("round trip changed the value", compact);
    if (!(json::parse(json::encodeIndented(value)) == value))
        finding("indented round trip changed the value", compact);
    return 0;
}
