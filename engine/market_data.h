#pragma once

// Daily bars of a back-test run: read from the bar cache file of a symbol and date range when it
// exists, otherwise fetched page by page from the market-data service and then cached.
//
// Everything here is synchronous and keeps no state between calls, so it may run in any worker
// thread; two workers may fetch the same symbol and range at once, since every cache file is
// written to a temporary file in the same folder and then renamed into place.

#include "json.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrow {

// One daily bar. High, low, volume and the service's other fields are not kept.
struct Bar {
    std::string date; // "yyyy-MM-dd"
    double open = 0;
    double close = 0;

    // One bar object of a service page: "t" a text of at least ten characters (its first ten
    // are the date), "o", "h", "l" and "c" numbers ("h" and "l" are checked, then dropped).
    // A missing, null or mistyped key is a TypeError, a shorter "t" an ArgumentError.
    static Bar fromAlpaca(const json::Value& bar);

    friend bool operator==(const Bar&, const Bar&) = default;
};

// Symbol → bars, in the order the symbols were first set.
class BarsBySymbol {
public:
    using Entry = std::pair<std::string, std::vector<Bar>>;

    // A new symbol goes last; setting an existing one replaces its bars in place.
    void set(std::string symbol, std::vector<Bar> bars);
    // nullptr when the symbol has no entry.
    const std::vector<Bar>* find(std::string_view symbol) const;
    bool contains(std::string_view symbol) const { return find(symbol) != nullptr; }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    std::vector<Entry>::const_iterator begin() const { return entries_.begin(); }
    std::vector<Entry>::const_iterator end() const { return entries_.end(); }

private:
    std::vector<Entry> entries_;
};

// The service's address when neither the caller nor KESTROW_MARKET_DATA_URL gives another.
inline constexpr std::string_view kDefaultMarketDataUrl = "https://data.alpaca.markets";

// KESTROW_MARKET_DATA_URL when it is set and not empty, else kDefaultMarketDataUrl.
std::string marketDataBaseUrl();

struct MarketDataOptions {
    // Scheme, host and optional path prefix in front of "/v2/stocks/..."; empty means
    // marketDataBaseUrl().
    std::string baseUrl;
    // Folder of the cache files, relative to the current directory unless absolute.
    std::filesystem::path cacheFolder = "alpaca_data";
    // A fetch fails rather than hang the run: no connection within connectTimeout, or no byte
    // received for stallTimeout.
    std::chrono::seconds connectTimeout{30};
    std::chrono::seconds stallTimeout{60};
};

// "<cacheFolder>/data_<SYMBOL>_<from>_<to>_v2.json", the symbol percent-encoded as one URI path
// segment (so "BRK.B" stays as it is and "BTC/USD" adds no folder level). A from or to that is
// not a "yyyy-MM-dd" day is an ArgumentError.
std::string cachePath(std::string_view symbol, std::string_view from, std::string_view to,
                      const std::filesystem::path& cacheFolder = "alpaca_data");

// The bars of one symbol from `from` to `to` ("yyyy-MM-dd"), oldest first as the service
// delivers them. A cache file that exists is read and nothing is requested, whatever the keys.
// Otherwise GET <base>/v2/stocks/<SYMBOL>/bars, page after page, with the key pair in the
// "Apca-Api-Key-Id" and "Apca-Api-Secret-Key" headers; the file is written only after every bar
// of every page has been read as a Bar.
//
// Failures: a body that is not UTF-8 JSON is the decoder's FormatError whatever the status; a
// status other than 200, or a body that is not a JSON object, is an HttpError "could not load
// <symbol> from Alpaca (<status>): <message or body>"; a mistyped "bars" or "next_page_token"
// is a TypeError; a repeated page token, a connection or transfer failure and a time-out are
// HttpErrors with status 0; a key holding a line break is an ArgumentError. Nothing is written
// on any failure.
std::vector<Bar> getBars(const std::string& symbol, const std::string& from, const std::string& to,
                         const std::string& keyId, const std::string& secret,
                         const MarketDataOptions& options = {});

// getBars for every symbol at once, one thread each. Waits for all of them; then either raises
// the failure that happened first in time (the files of the fetches that succeeded stay) or
// returns one entry per distinct symbol, in list order.
BarsBySymbol loadBars(const std::vector<std::string>& symbols, const std::string& from,
                      const std::string& to, const std::string& keyId, const std::string& secret,
                      const MarketDataOptions& options = {});

} // namespace kestrow
