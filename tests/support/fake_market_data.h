#pragma once

// A fake of the market-data service on 127.0.0.1 for tests of the bar client and of whole
// back-test runs. Each symbol has a queue of scripted answers; the n-th request for a symbol
// (GET /v2/stocks/<SYMBOL>/bars, the segment percent-decoded) gets its n-th answer, whatever the
// query. A symbol with no answer left gets 404 {"message":"no scripted page for <SYMBOL>"}.
//
//     FakeMarketData market;
//     market.addPage("SPY", {FakeMarketData::bar("2021-03-04", 1, 2, 0.5, 1.5)}, "token-2");
//     market.addPage("SPY", {FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)});
//     market.addResponse("QQQ", {403, R"({"message":"forbidden."})"});
//     MarketDataOptions options;
//     options.baseUrl = market.baseUrl();
//     getBars("SPY", "2021-03-01", "2021-03-31", "id", "secret", options);
//     market.requestsFor("SPY")[1].queryValue("page_token");   // "token-2"

#include "fake_http_server.h"

#include "json.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrow::fakes {

class FakeMarketData {
public:
    FakeMarketData();

    // A 200 page in the service's shape: {"bars":[...],"next_page_token":<token or null>}.
    void addPage(const std::string& symbol, const json::Array& bars,
                 std::optional<std::string> nextPageToken = std::nullopt,
                 std::chrono::milliseconds delay = {});
    // Any answer at all: a refusal, a body that is not JSON, a slow page.
    void addResponse(const std::string& symbol, FakeResponse response);

    // A service bar object dated "<date>T05:00:00Z", with volume, trade count and VWAP too.
    static json::Object bar(const std::string& date, double open, double high, double low,
                            double close);
    // The page body that addPage serves.
    static std::string pageBody(const json::Array& bars,
                                const std::optional<std::string>& nextPageToken = std::nullopt);

    std::string baseUrl() const { return server_.baseUrl(); }
    // Every request, in arrival order; requestsFor keeps those whose decoded symbol matches.
    std::vector<RecordedRequest> requests() const { return server_.requests(); }
    std::vector<RecordedRequest> requestsFor(const std::string& symbol) const;

    // The symbol a request's path names, or nullopt for any other path.
    static std::optional<std::string> symbolOf(const RecordedRequest& request);

private:
    FakeResponse answer(const RecordedRequest& request);

    mutable std::mutex mutex_;
    std::map<std::string, std::vector<FakeResponse>> scripts_;
    std::map<std::string, std::size_t> served_;
    FakeHttpServer server_; // last: it stops, and stops calling answer(), before the rest goes
};

} // namespace kestrow::fakes
