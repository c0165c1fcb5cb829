// The simdjson reader of bar cache files against the generic reader: for any text, the same
// bars bit for bit, or the same error of the same kind.

#include "errors.h"
#include "json.h"
#include "market_data.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <typeinfo>

using namespace kestrow;

namespace {

// The explicit precision is needed because a string_view need not end in a null byte; the abort
// makes the fuzzer keep the input.
[[noreturn]] void finding(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

// What one reader did: bars with a null kind on success, or an error message and its type with no
// bars.
struct Outcome {
    std::vector<Bar> bars;
    std::string error;
    const std::type_info* kind = nullptr;
};

// Catches only the engine's Error; any other exception escapes and stops the fuzzer as a crash.
template <typename F> Outcome outcomeOf(F&& read) {
    Outcome o;
    try {
        o.bars = read();
    } catch (const Error& e) {
        o.error = e.message();
        // type_info objects last until the program ends, so this pointer outlives the exception.
        o.kind = &typeid(e);
    }
    return o;
}

// Unlike ==, this tells 0.0 from -0.0 and lets a NaN match an identical NaN.
bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Outcome fast = outcomeOf([&] { return barsFromCacheText(text); });
    const Outcome generic = outcomeOf([&] {
        const json::Value decoded = json::parse(text);
        // Messages are compared word for word, so this one must match what barsFromCacheText
        // reports.
        if (!decoded.isArray()) throw TypeError("the file does not hold a JSON array");
        std::vector<Bar> bars;
        for (const json::Value& v : decoded.asArray())
            bars.push_back(Bar::fromAlpaca(v));
        return bars;
    });
    if (fast.error != generic.error || (fast.kind && *fast.kind != *generic.kind))
        finding("readers disagree on the error", fast.error + " | " + generic.error);
    // Equal sizes let one index serve both lists below; after a shared error both are empty and
    // the loop does nothing.
    if (fast.bars.size() != generic.bars.size()) finding("readers disagree on the bars", text);
    for (std::size_t i = 0; i < fast.bars.size(); ++i) {
        const Bar &a = fast.bars[i], &b = generic.bars[i];
        if (a.date != b.date || !sameBits(a.open, b.open) || !sameBits(a.close, b.close))
            finding("readers disagree on a bar", text);
    }
    return 0;
}
