// Any JSON strategy through handleBacktestRequest, over a small bar cache seeded from the shared
// real bars (2019 for a few tickers), with the market-data service at a closed port so that any
// other ticker fails to load at once. A run must give a result that encodes as JSON or fail with
// one of the engine's error types; anything else is a finding.

#include "backtest.h"
#include "errors.h"
#include "json.h"
#include "market_data.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <typeinfo>
#include <unistd.h>

using namespace kestrow;
namespace fs = std::filesystem;

namespace {

constexpr const char* kFrom = "2019-01-02";
constexpr const char* kTo = "2019-12-31";
const char* const kTickers[] = {"SPY", "QQQ", "TLT", "GLD", "BIL", "SHV", "TQQQ", "UVXY"};

fs::path cacheFolder;

// date,open,high,low,close,volume → the service's bar objects inside the range.
std::string cacheText(const fs::path& csv) {
    std::ifstream in(csv);
    json::Array bars;
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string date, o, h, l, c;
        std::getline(cells, date, ',');
        std::getline(cells, o, ',');
        std::getline(cells, h, ',');
        std::getline(cells, l, ',');
        std::getline(cells, c, ',');
        if (date < kFrom || date > kTo) continue;
        json::Object bar;
        bar.set("t", date + "T05:00:00Z");
        bar.set("o", std::stod(o));
        bar.set("h", std::stod(h));
        bar.set("l", std::stod(l));
        bar.set("c", std::stod(c));
        bars.push_back(bar);
    }
    return json::encode(bars);
}

void removeCache() {
    fs::remove_all(cacheFolder);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("KESTROW_SHARED_DATA_DIR");
    const fs::path prices = fs::path(dir && *dir ? dir : KESTROW_SHARED_DATA_DIR) / "prices";
    cacheFolder = fs::temp_directory_path() / ("kestrow-fuzz-cache-" + std::to_string(::getpid()));
    fs::create_directories(cacheFolder);
    std::atexit(removeCache);
    for (const char* ticker : kTickers) {
        const fs::path csv = prices / (std::string(ticker) + ".csv");
        if (!fs::exists(csv)) {
            std::fprintf(stderr, "no price data at %s\n", csv.c_str());
            std::exit(1);
        }
        std::ofstream(cachePath(ticker, kFrom, kTo, cacheFolder), std::ios::binary)
            << cacheText(csv);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    json::Value strategy;
    try {
        strategy = json::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const FormatError&) {
        return 0;
    }
    json::Object params = json::parse(std::string(R"({"from":")") + kFrom + R"(","to":")" + kTo +
                                      R"(","initial_cash":"10000","trade_at":"close",)"
                                      R"("slippage_bps":1,"apikey":"","apisecret":""})")
                              .asObject();
    // A strategy may carry its own run settings under "params", to reach those checks too.
    if (strategy.isObject())
        if (const json::Value* own = strategy.asObject().find("params"); own && own->isObject())
            for (const auto& [key, value] : own->asObject())
                params.set(key, value);
    json::Object request;
    request.set("params", params);
    request.set("data", strategy);
    MarketDataOptions options;
    options.baseUrl = "http://127.0.0.1:9"; // nothing listens there
    options.cacheFolder = cacheFolder;
    options.connectTimeout = std::chrono::seconds(1);
    try {
        const json::Object result = handleBacktestRequest(request, options);
        (void)json::encode(result);
    } catch (const Error&) {
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", typeid(e).name(), e.what());
        std::abort();
    }
    return 0;
}
