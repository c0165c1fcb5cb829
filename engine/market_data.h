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
    // http:// or https://, host and optional path prefix in front of "/v2/stocks/..."; empty
    // means marketDataBaseUrl().
    std::string baseUrl;
    // Folder of the cache files, relative to the current directory unless absolute.
    std::filesystem::path cacheFolder = "alpaca_data";
    // A fetch fails rather than hang the run: no connection within connectTimeout, less than a
    // byte a second for stallTimeout, or a page not complete within pageTimeout.
    std::chrono::seconds connectTimeout{30};
    std::chrono::seconds stallTimeout{60};
    std::chrono::milliseconds pageTimeout{120000};
    // Limits far above what daily bars need (a full page is about 1 MB), so that a broken or
    // hostile service cannot exhaust the memory or loop for ever.
    std::size_t maxPageBytes = 32u << 20;
    std::size_t maxPages = 1000;
    std::size_t maxBars = 1000000;
    // Fetches and cache reads under way at once in loadBars.
    std::size_t parallelFetches = 16;
};

// "<cacheFolder>/data_<SYMBOL>_<from>_<to>_v2.json", the symbol percent-encoded as one URI path
// segment (so "BRK.B" stays as it is and "BTC/USD" adds no folder level). A from or to that is
// not a "yyyy-MM-dd" day, or a symbol too long for a file name, is an ArgumentError.
std::string cachePath(std::string_view symbol, std::string_view from, std::string_view to,
                      const std::filesystem::path& cacheFolder = "alpaca_data");

// The bars of one symbol from `from` to `to` ("yyyy-MM-dd"), oldest first as the service
// delivers them. A cache file that exists is read and nothing is requested, whatever the keys.
// Otherwise GET <base>/v2/stocks/<SYMBOL>/bars, page after page, with the key pair in the
// "Apca-Api-Key-Id" and "Apca-Api-Secret-Key" headers; the file is written only after every bar
// of every page has been read as a Bar and checked: days of the range, strictly ascending, open
// and close finite and above zero.
//
// A cache file that cannot be read as such bars (truncated, not JSON, a bar refused) holds only
// derived data: it is reported on the console, fetched again and replaced. A cache path that is
// not a regular file, or a file that cannot be read, is a StateError naming the symbol and file.
//
// Failures of a fetch, each naming the symbol: a body that is not UTF-8 JSON is a FormatError
// whatever the status; a status other than 200, or a body that is not a JSON object, is an
// HttpError "could not load <symbol> from Alpaca (<status>): <message or body>" (quoting at most
// the first few hundred characters); a mistyped "bars", "next_page_token" or bar is a TypeError
// (a short "t" an ArgumentError); bars that fail the checks, a repeated page token, too many
// pages or bars, a page over maxPageBytes, a connection or transfer failure and a time-out are
// HttpErrors with status 0; a key holding a line break, or an address that is not http or
// https, is an ArgumentError. Nothing is written on any failure.
std::vector<Bar> getBars(const std::string& symbol, const std::string& from, const std::string& to,
                         const std::string& keyId, const std::string& secret,
                         const MarketDataOptions& options = {});

// The bars of a bar cache file's text, read straight into Bars: the same values, and for a
// text that is not such a file the same errors, as Bar::fromAlpaca over json::parse(text).
std::vector<Bar> barsFromCacheText(std::string_view text);

// getBars for every symbol, options.parallelFetches at a time. Waits for all of them; then
// either raises the failure that happened first in time (the files of the fetches that
// succeeded stay) or returns one entry per distinct symbol, in list order.
BarsBySymbol loadBars(const std::vector<std::string>& symbols, const std::string& from,
                      const std::string& to, const std::string& keyId, const std::string& secret,
                      const MarketDataOptions& options = {});

} // namespace kestrow
