/*
 * Plays scripted HTTP answers back to a client, keeping for each symbol a list of answers and a
 * count of those served. The server calls answer() for a request, which finds the symbol with
 * symbolOf() and takes the next entry. Both maps are guarded by one mutex, so a test can add
 * answers while requests arrive. requestsFor() filters the server's own log through the same
 * symbolOf(), so both agree on a request's symbol.
 */
#include "fake_market_data.h"

namespace kestrow::fakes {

FakeMarketData::FakeMarketData()
    : server_([this](const RecordedRequest& request) { return answer(request); }) {}

void FakeMarketData::addPage(const std::string& symbol, const json::Array& bars,
                             std::optional<std::string> nextPageToken,
                             std::chrono::milliseconds delay) {
    addResponse(symbol,
                FakeResponse{200, pageBody(bars, nextPageToken), "application/json", delay});
}

void FakeMarketData::addResponse(const std::string& symbol, FakeResponse response) {
    const std::lock_guard lock(mutex_);
    scripts_[symbol].push_back(std::move(response));
}

json::Object FakeMarketData::bar(const std::string& date, double open, double high, double low,
                                 double close) {
    json::Object b;
    b.set("t", date + "T05:00:00Z");
    b.set("o", open);
    b.set("h", high);
    b.set("l", low);
    b.set("c", close);
    b.set("v", 1000);
    b.set("n", 10);
    // The midpoint stands in for a real average: high 2 and low 0.5 give 1.25.
    b.set("vw", (high + low) / 2);
    return b;
}

std::string FakeMarketData::pageBody(const json::Array& bars,
                                     const std::optional<std::string>& nextPageToken) {
    json::Object page;
    page.set("bars", bars);
    page.set("next_page_token", nextPageToken ? json::Value(*nextPageToken) : json::Value());
    return json::encode(page);
}

std::optional<std::string> FakeMarketData::symbolOf(const RecordedRequest& request) {
    static constexpr std::string_view kPrefix = "/v2/stocks/";
    static constexpr std::string_view kSuffix = "/bars";
    std::string_view path = request.path;
    if (!path.starts_with(kPrefix) || !path.ends_with(kSuffix)) return std::nullopt;
    path = path.substr(kPrefix.size(), path.size() - kPrefix.size() - kSuffix.size());
    // Checked before decoding, so an encoded slash, as in BTC%2FUSD, does not split the segment.
    if (path.empty() || path.find('/') != std::string_view::npos) return std::nullopt;
    return percentDecode(path, false);
}

std::vector<RecordedRequest> FakeMarketData::requestsFor(const std::string& symbol) const {
    std::vector<RecordedRequest> out;
    for (const RecordedRequest& r : server_.requests())
        if (symbolOf(r) == symbol) out.push_back(r);
    return out;
}

FakeResponse FakeMarketData::answer(const RecordedRequest& request) {
    const std::optional<std::string> symbol = symbolOf(request);
    if (request.method != "GET" || !symbol) return {404, R"({"message":"not found"})"};
    const std::lock_guard lock(mutex_);
    const auto script = scripts_.find(*symbol);
    std::size_t& next = served_[*symbol];
    // A refusal leaves the count alone: after two pages and a refused third request, a page added
    // then answers the fourth.
    if (script == scripts_.end() || next >= script->second.size()) {
        json::Object refusal;
        refusal.set("message", "no scripted page for " + *symbol);
        return {404, json::encode(refusal)};
    }
    return script->second[next++];
}

} // namespace kestrow::fakes
