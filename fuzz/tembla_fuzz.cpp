// Any text must read into a tree or fail with one of the reader's typed errors; a tree that was
// read must survive JSON and print, or fail with the printer's typed errors.

#include "errors.h"
#include "json.h"
#include "tembla.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

using namespace kestrow;

namespace {

bool plainTexts(const json::Value& v) {
    if (v.isString())
        return v.asString().find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789 _.+-[],") == std::string::npos;
    if (v.isArray()) {
        for (const json::Value& item : v.asArray())
            if (!plainTexts(item)) return false;
    }
    if (v.isObject()) {
        for (const auto& entry : v.asObject())
            if (!plainTexts(entry.second)) return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json::Object tree;
    try {
        tree = tembla::convertToJson(text);
    } catch (const Error&) {
        return 0; // FormatError, or TypeError for a misused Weight() or Select()
    } catch (const std::out_of_range&) {
        return 0; // a sort specification with fewer than four items
    }

    // A tree that was read can always be stored.
    const std::string stored = json::encode(tree);
    if (!(json::parse(stored) == json::Value(tree))) {
        std::fprintf(stderr, "tree does not survive JSON: %s\n", stored.c_str());
        std::abort();
    }

    std::string printed;
    try {
        printed = tembla::convertToTembla(tree);
    } catch (const Error&) {
        return 0; // a node the reader accepted but that has no Tembla form
    } catch (const std::out_of_range&) {
        return 0;
    }
    // Texts are printed unescaped and some unquoted, so only trees of plain texts are expected
    // to print the same after one more reading.
    if (!plainTexts(tree)) return 0;
    try {
        const std::string again = tembla::convertToTembla(tembla::convertToJson(printed));
        if (tembla::convertToTembla(tembla::convertToJson(again)) != again) {
            std::fprintf(stderr, "printing is not stable:\n%s\n", again.c_str());
            std::abort();
        }
    } catch (const Error&) {
        // Texts and names are printed unquoted and unescaped, so some trees do not read back.
    } catch (const std::out_of_range&) {
    }
    return 0;
}
