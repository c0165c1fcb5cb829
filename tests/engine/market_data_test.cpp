/*
 * Drives the daily-bar loader end to end against a fake HTTP service on the loopback interface and
 * a cache folder in the temporary directory. A test queues answers per symbol, points the shared
 * options at the fake, calls the loader, and then checks three things: the bars or the error, the
 * recorded requests, and the files left behind. Those last two matter as much as the result,
 * because a failed fetch must leave no cache file and a good one must answer later calls without a
 * request. Some tests need raw sockets, file permissions, resource limits or environment
 * variables; these change thread or process state and put it back before the next case. The tests
 * at the end of the chain that use no fixture compare the parsers directly on text.
 */
#include "market_data.h"

#include "errors.h"
#include "fake_market_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <thread>

using namespace kestrow;
using kestrow::fakes::FakeMarketData;
using kestrow::fakes::FakeResponse;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// The order counts: queryKeys() is compared with this list element by element, so moving a
// parameter in the request fails the test as surely as dropping one.
const std::vector<std::string> kQueryKeys = {"start", "end", "timeframe", "limit", "adjustment"};

// Reads in binary so that comparisons see the exact bytes on disk. A file that cannot be opened
// yields an empty string, which still differs from the "[]" of an empty but valid cache.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Gives each test its own fake service and its own cache folder, so request counts and file lists
// start from nothing. Tests adjust the options member before calling fetch, which reads it at the
// time of the call.
class MarketData : public ::testing::Test {
protected:
    void SetUp() override {
        // The random number keeps test processes running side by side out of each other's folders.
        // Nothing is created here: the loader has to make the cache folder itself, and tests that
        // plant files create it first.
        folder_ = std::filesystem::temp_directory_path() /
                  ("kestrow-market-data-" + std::to_string(std::random_device{}()));
        options.baseUrl = market.baseUrl();
        options.cacheFolder = folder_ / "alpaca_data";
    }
    // Runs after a failed assertion too, and removing a folder that was never created is no error.
    // Tests that take permissions away must give them back first, or this removal fails.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // Uses the same range and folder as fetch, so the path is the one the loader reads and writes
    // for that symbol.
    std::filesystem::path fileOf(const std::string& symbol) const {
        return cachePath(symbol, kFrom, kTo, options.cacheFolder);
    }
    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> names;
        // A fetch that failed before writing may never have created the folder, and iterating over
        // a missing folder would throw instead of reporting no files.
        if (!std::filesystem::exists(options.cacheFolder)) return names;
        // The iteration order is unspecified, so callers compare the names only where a single
        // file is expected and otherwise check the count. Every entry is listed, which also
        // exposes leftover temporary files.
        for (const auto& e : std::filesystem::directory_iterator(options.cacheFolder))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::vector<Bar> fetch(const std::string& symbol, const std::string& keyId = "id",
                           const std::string& secret = "secret") {
        return getBars(symbol, kFrom, kTo, keyId, secret, options);
    }

    // Bars planted by the tests have to fall between these two days, since a bar dated outside the
    // requested range fails the fetch.
    static constexpr const char* kFrom = "2015-01-01";
    static constexpr const char* kTo = "2021-03-31";
    FakeMarketData market;
    MarketDataOptions options;

private:
    std::filesystem::path folder_;
};

TEST_F(MarketData, TwoPagesAreJoinedCachedOnceAndThenReadWithoutRequests) {
    json::Object first = FakeMarketData::bar("2021-03-04", 99.5, 101, 98, 100.25);
    json::Object integral = FakeMarketData::bar("2021-03-05", 0, 102, 99, 101.5);
    // Replaces the placeholder 0 from the line before. The bar must come back with the double
    // 100.0, while the cache file must still hold the integer as it was sent.
    integral.set("o", 100); // an integer on the wire
    json::Object last = FakeMarketData::bar("2021-03-08", 101, 103, 100, 102);
    const std::string token = "page 2/+=&"; // needs encoding as a query component
    // Answers for a symbol are served in the order they were added. The token on this page is what
    // makes the loader ask for the next one; the page after it has none and ends the loop.
    market.addPage("SPY", json::Array{first, integral}, token);
    market.addPage("SPY", json::Array{last});

    const std::vector<Bar> want = {
        {"2021-03-04", 99.5, 100.25}, {"2021-03-05", 100.0, 101.5}, {"2021-03-08", 101.0, 102.0}};
    EXPECT_EQ(fetch("SPY"), want);

    const auto requests = market.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto& r : requests) {
        EXPECT_EQ(r.method, "GET");
        EXPECT_EQ(r.path, "/v2/stocks/SPY/bars");
        EXPECT_EQ(r.queryValue("start"), "2015-01-01T0:00:00Z");
        EXPECT_EQ(r.queryValue("end"), "2021-03-31T0:00:00Z");
        EXPECT_EQ(r.queryValue("timeframe"), "1Day");
        EXPECT_EQ(r.queryValue("limit"), "10000");
        EXPECT_EQ(r.queryValue("adjustment"), "all");
        EXPECT_EQ(r.header("Apca-Api-Key-Id"), "id");
        EXPECT_EQ(r.header("Apca-Api-Secret-Key"), "secret");
    }
    EXPECT_EQ(requests[0].queryKeys(), kQueryKeys);
    // The second request repeats the whole first query and adds the token at the end, so the range
    // and adjustment stay the same from page to page.
    std::vector<std::string> paged = kQueryKeys;
    paged.push_back("page_token");
    EXPECT_EQ(requests[1].queryKeys(), paged);
    // Compared with the raw token, so the space, slash, plus, equals and ampersand must survive
    // being encoded by the client and decoded by the fake.
    EXPECT_EQ(requests[1].queryValue("page_token"), token);

    // One compact file holding both pages' raw objects, every key kept.
    EXPECT_THAT(cacheFiles(), ElementsAre("data_SPY_2015-01-01_2021-03-31_v2.json"));
    EXPECT_EQ(readFile(fileOf("SPY")), json::encode(json::Array{first, integral, last}));

    // The file answers from now on, whatever the keys.
    EXPECT_EQ(fetch("SPY", "", ""), want);
    EXPECT_EQ(market.requests().size(), 2u);
}

// A null list and a missing list both mean no bars. Caching "[]" for them matters: without a file,
// a symbol with no data would be requested again on each run.
TEST_F(MarketData, PageWithoutBarsCachesAnEmptyList) {
    market.addResponse("SPY", {200, R"({"bars":null})"});
    market.addResponse("QQQ", {200, R"({"next_page_token":null})"});
    for (const char* symbol : {"SPY", "QQQ"}) {
        EXPECT_TRUE(fetch(symbol).empty()) << symbol;
        EXPECT_EQ(readFile(fileOf(symbol)), "[]") << symbol;
        EXPECT_TRUE(fetch(symbol).empty()) << symbol;
    }
    // Four fetches but two requests: the second fetch of each symbol was answered by its "[]"
    // file.
    EXPECT_EQ(market.requests().size(), 2u);
}

// One bad answer together with the error class it must raise. The kind is compared inside the
// catch block that was entered, so an error of the wrong class fails the case instead of passing
// unnoticed.
struct FailureCase {
    const char* name;
    FakeResponse response;
    enum Kind { Http, Format, Type, Argument } kind;
    const char* message; // exact text; nullptr where the decoder words it
};

TEST_F(MarketData, FailedPagesRaiseTheirErrorAndWriteNothing) {
    const std::string noHigh = R"({"t":"2021-03-05T05:00:00Z","o":1,"l":1,"c":1})";
    const std::string goodBar = R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":1})";
    // Only status 200 with a JSON object counts as a page; 201 and a 200 holding an array are both
    // reported as refusals with the body quoted. A body that is not JSON gives a format error even
    // when the status is 500. In the "bar without high" case the first bar is good, which shows
    // that one bad bar discards the whole page.
    const FailureCase cases[] = {
        {"refusal with message",
         {403, R"({"message":"forbidden."})"},
         FailureCase::Http,
         "could not load SPY from Alpaca (403): forbidden."},
        {"refusal with null message",
         {404, R"({"message":null})"},
         FailureCase::Http,
         R"(could not load SPY from Alpaca (404): {"message":null})"},
        {"other 2xx",
         {201, R"({"bars":[]})"},
         FailureCase::Http,
         R"(could not load SPY from Alpaca (201): {"bars":[]})"},
        {"200 with an array",
         {200, "[]"},
         FailureCase::Http,
         "could not load SPY from Alpaca (200): []"},
        {"500 with a web page",
         {500, "<html><body>Bad gateway</body></html>", "text/html"},
         FailureCase::Format,
         nullptr},
        {"not UTF-8", {200, "{\"bars\":[],\"x\":\"\xff\"}"}, FailureCase::Format, nullptr},
        {"bars not a list", {200, R"({"bars":{"t":"x"}})"}, FailureCase::Type, nullptr},
        {"token not a text",
         {200, R"({"bars":[],"next_page_token":7})"},
         FailureCase::Type,
         nullptr},
        {"bar without high",
         {200, "{\"bars\":[" + goodBar + "," + noHigh + "]}"},
         FailureCase::Type,
         nullptr},
        {"short timestamp",
         {200, R"({"bars":[{"t":"2021-03","o":1,"h":1,"l":1,"c":1}]})"},
         FailureCase::Argument,
         nullptr},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fake per case keeps the request count below at exactly this case's requests.
        FakeMarketData fake;
        fake.addResponse("SPY", c.response);
        options.baseUrl = fake.baseUrl();
        try {
            fetch("SPY", "", "");
            ADD_FAILURE() << "no error";
        } catch (const HttpError& e) {
            EXPECT_EQ(c.kind, FailureCase::Http) << e.message();
            EXPECT_EQ(e.status(), c.response.status);
            if (c.message) {
                EXPECT_EQ(e.message(), c.message);
            }
        } catch (const FormatError& e) {
            EXPECT_EQ(c.kind, FailureCase::Format) << e.message();
        } catch (const TypeError& e) {
            EXPECT_EQ(c.kind, FailureCase::Type) << e.message();
        } catch (const ArgumentError& e) {
            EXPECT_EQ(c.kind, FailureCase::Argument) << e.message();
        }
        EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
        // One request means the loader neither retries a failed page nor goes on to another.
        EXPECT_EQ(fake.requests().size(), 1u);
    }
}

// Answers that once crashed, hung or silently skewed a run: each now fails the fetch with its
// own message, and nothing is cached.
TEST_F(MarketData, HostileAnswersFailClearlyAndWriteNothing) {
    using Bars = std::vector<json::Object>;
    // Builds a 200 answer from bars. Without a token the page is the last one; with a token the
    // loader has to ask for another.
    const auto page = [](const Bars& bars, std::optional<std::string> token = std::nullopt) {
        json::Array list;
        for (const json::Object& b : bars)
            list.push_back(b);
        return FakeResponse{200, FakeMarketData::pageBody(list, token)};
    };
    const auto bar = FakeMarketData::bar;
    // Each row feeds its answers in order to a single fetch. Bar numbers in the messages start at
    // 1 and run on across pages: in "a duplicate date" the only bar of the second page is reported
    // as bar 2.
    const struct {
        const char* name;
        // Served one per request. Four pages with four new tokens go against a limit of 3, so a
        // repeated token cannot be what stops the loop. In "too many bars" the pages hold 1 and 2
        // bars, each within the limit of 2, and only the running total of 3 exceeds it.
        std::vector<FakeResponse> answers;
        // Lowers one limit so that a small answer can exceed it; null leaves the options as they
        // are. The forty bars of the size case share one date, so the size check has to act before
        // the date check, which would report a repeat instead.
        void (*limit)(MarketDataOptions&);
        const char* detail; // after "could not load SPY from Alpaca: "
    } cases[] = {
        {"body over the cap",
         {page(Bars(40, bar("2021-03-05", 1, 1, 1, 1)))},
         [](MarketDataOptions& o) { o.maxPageBytes = 1024; },
         "the answer is larger than 1024 bytes"},
        {"slow drip past the deadline",
         {FakeResponse{200, "", "application/json", {}, true}},
         [](MarketDataOptions& o) { o.pageTimeout = std::chrono::milliseconds(1500); },
         "no complete answer within 1.5 s"},
        {"a fresh token on every page",
         {page({}, "t1"), page({}, "t2"), page({}, "t3"), page({}, "t4")},
         [](MarketDataOptions& o) { o.maxPages = 3; },
         "the service sent more than 3 pages"},
        {"too many bars",
         {page({bar("2021-03-04", 1, 1, 1, 1)}, "t1"),
          page({bar("2021-03-05", 1, 1, 1, 1), bar("2021-03-08", 1, 1, 1, 1)})},
         [](MarketDataOptions& o) { o.maxBars = 2; },
         "the service sent more than 2 bars"},
        {"bars out of order",
         {page({bar("2021-03-05", 1, 1, 1, 1), bar("2021-03-04", 1, 1, 1, 1)})},
         nullptr,
         "bar 2 (2021-03-04) comes after 2021-03-05 instead of before it"},
        {"a duplicate date",
         {page({bar("2021-03-04", 1, 1, 1, 1)}, "t1"), page({bar("2021-03-04", 1, 1, 1, 1)})},
         nullptr,
         "bar 2 (2021-03-04) repeats the day before it"},
        {"a negative close",
         {page({bar("2021-03-04", 1, 1, 1, -3.5)})},
         nullptr,
         "bar 1 (2021-03-04) has the closing price -3.5, not above zero"},
        {"a zero open",
         {page({bar("2021-03-04", 0, 1, 1, 1)})},
         nullptr,
         "bar 1 (2021-03-04) has the opening price 0.0, not above zero"},
        {"a day before the range",
         {page({bar("2014-12-31", 1, 1, 1, 1)})},
         nullptr,
         "bar 1 (2014-12-31) is outside 2015-01-01 to 2021-03-31"},
        {"not a day",
         {page({bar("2021-02-30", 1, 1, 1, 1)})},
         nullptr,
         "bar 1 (2021-02-30) is not dated with a day"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMarketData fake;
        for (const FakeResponse& answer : c.answers)
            fake.addResponse("SPY", answer);
        // A copy, so a limit lowered for one case does not carry over into the next. That is also
        // why getBars is called directly here: fetch would use the unchanged member.
        MarketDataOptions limited = options;
        limited.baseUrl = fake.baseUrl();
        if (c.limit) c.limit(limited);
        try {
            getBars("SPY", kFrom, kTo, "id", "secret", limited);
            ADD_FAILURE() << "no error";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.message(), std::string("could not load SPY from Alpaca: ") + c.detail);
            // Status 0 marks a failure the loader found itself, as opposed to a refusal by the
            // service, even though the fake answered these requests with 200.
            EXPECT_EQ(e.status(), 0);
        }
        EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
    }
}

// Only http and https: a file:// address read a local file and echoed it into the error.
TEST_F(MarketData, AddressesOtherThanHttpAreRefused) {
    for (const char* base : {"file:///etc", "FILE:///etc/passwd", "ftp://127.0.0.1", "gopher://x",
                             "127.0.0.1:80", "httpx://127.0.0.1"}) {
        SCOPED_TRACE(base);
        options.baseUrl = base;
        try {
            fetch("SPY");
            ADD_FAILURE() << "no error";
        } catch (const ArgumentError& e) {
            EXPECT_EQ(e.message(), std::string("the market-data address must start with http:// or "
                                               "https://, not \"") +
                                       base + "\"");
        }
    }
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

// A refusal's text comes from outside: the error quotes its first few hundred characters only.
TEST_F(MarketData, LongRefusalIsQuotedShort) {
    // The message is valid JSON, so the error quotes the message field: 300 of its 5000 characters
    // and then an ellipsis.
    market.addResponse("SPY", {403, R"({"message":")" + std::string(5000, 'x') + "\"}"});
    // This body is not JSON, so there is no message field to quote and the error takes the other
    // route, as a format error that carries the start of the body as its source.
    market.addResponse("QQQ", {500, "<html>" + std::string(5000, 'y')});
    try {
        fetch("SPY");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message(),
                  "could not load SPY from Alpaca (403): " + std::string(300, 'x') + "…");
    }
    try {
        fetch("QQQ");
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), "could not load QQQ from Alpaca (500): the answer is not JSON: "
                               "invalid JSON at line 1, column 1: unexpected \"<\"");
        // The 300 characters are counted from the start of the body: 6 for "<html>" and 294 of the
        // letters after it.
        EXPECT_EQ(e.source(), "<html>" + std::string(294, 'y') + "…");
    }
}

// Two thousand symbols once meant two thousand threads and connections at once.
TEST_F(MarketData, LoadBarsFetchesThroughABoundedPool) {
    // Handlers can run at the same time on several server threads, so both counters are atomic.
    // The first holds the requests in progress, the second the highest number seen at once.
    std::atomic<int> running{0}, most{0};
    fakes::FakeHttpServer server([&](const fakes::RecordedRequest&) {
        const int now = ++running;
        // Raises the maximum without a lock. When another thread changes it first, the exchange
        // fails and loads the new value into seen, so the loop either tries again or stops. With
        // now at 3 and the maximum moved from 2 to 4 meanwhile, seen becomes 4 and nothing is
        // written.
        for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
        }
        // Holds each request open long enough for others to overlap it. With instant answers an
        // unbounded loader might never show more than four at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        --running;
        return FakeResponse{200, FakeMarketData::pageBody(json::Array{
                                     FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)})};
    });
    options.baseUrl = server.baseUrl();
    options.parallelFetches = 4;
    std::vector<std::string> symbols;
    for (int i = 0; i < 60; ++i)
        symbols.push_back("S" + std::to_string(i));
    const BarsBySymbol bars = loadBars(symbols, kFrom, kTo, "id", "secret", options);
    ASSERT_EQ(bars.size(), symbols.size());
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        // Sixty fetches finish in whatever order the pool gives, yet the result has to follow the
        // order of the symbol list.
        EXPECT_EQ(bars.entries()[i].first, symbols[i]);
        EXPECT_EQ(bars.entries()[i].second.size(), 1u);
    }
    EXPECT_EQ(server.requests().size(), symbols.size());
    // An upper bound and not an equality, because scheduling may keep the number of overlapping
    // requests below the pool size.
    EXPECT_LE(most.load(), 4);
    EXPECT_EQ(cacheFiles().size(), symbols.size());
}

TEST_F(MarketData, CacheFileThatCannotBeWrittenFailsTheFetchAndLeavesNoFile) {
    const std::string bar = R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":1})";
    const std::string nextBar = R"({"t":"2021-03-08T05:00:00Z","o":1,"h":1,"l":1,"c":1})";
    // Two ways of making the write fail, each paired with the step that undoes it. The service
    // answers properly in both, so the only thing left to go wrong is the file.
    struct Case {
        const char* name;
        std::function<void()> restrict, restore;
    };
    const auto folder = options.cacheFolder;
    const Case cases[] = {
        // Root writes into a read-only folder anyway unless this thread checks files as nobody.
        {"read-only folder",
         [folder] {
             // The folder has to exist before it loses its write permission, so that the failure
             // comes from creating the file and not from creating the folder.
             std::filesystem::create_directories(folder);
             using std::filesystem::perms;
             // Keeping the execute bits lets paths inside the folder still be looked up, so the
             // loader finds no cache file there, goes on to fetch, and fails only when writing.
             std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec |
                                                      perms::group_read | perms::group_exec |
                                                      perms::others_read | perms::others_exec);
             if (::geteuid() == 0) ::setfsuid(65534);
         },
         [folder] {
             // The identity comes back before the permissions do: as nobody, this thread does not
             // own the folder and could not change its mode.
             if (::geteuid() == 0) ::setfsuid(0);
             std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
         }},
        // Sixteen bytes and no more: the write stops part way through the file.
        {"write cut short",
         [] {
             // By default this signal ends the process when a write passes the size limit.
             // Ignored, it lets the write return an error that the loader can report.
             std::signal(SIGXFSZ, SIG_IGN);
             // Only the soft limit is lowered. The hard limit stays unlimited, because a process
             // without privileges could not raise it again afterwards.
             const rlimit limit{16, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
         },
         [] {
             const rlimit limit{RLIM_INFINITY, RLIM_INFINITY};
             ::setrlimit(RLIMIT_FSIZE, &limit);
             std::signal(SIGXFSZ, SIG_DFL);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMarketData fake;
        fake.addResponse("SPY", {200, "{\"bars\":[" + bar + "," + nextBar + "]}"});
        options.baseUrl = fake.baseUrl();
        c.restrict();
        try {
            fetch("SPY");
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            // The text after the last colon is the reason for the failure and differs between the
            // two cases, so just the part before it is compared.
            EXPECT_THAT(e.message(), HasSubstr("could not write the bar cache file " +
                                               fileOf("SPY").string() + " for SPY: "));
        }
        // Undone before the folder is inspected and before the next case starts, since the size
        // limit applies to the whole process.
        c.restore();
        // In the second case part of the file had already been written, so an empty folder shows
        // that the partial file was removed, whatever name it had.
        EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
        EXPECT_EQ(fake.requests().size(), 1u);
    }
}

// The fake server's HTTP parser drops headers without a value, so empty keys are checked on the
// raw bytes of one request received on a plain loopback socket.
std::string captureOneRequest(MarketDataOptions options, const std::string& keyId,
                              const std::string& secret) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays 0, which asks the system for any free one; getsockname below then fills in
    // the port actually chosen.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    std::string received;
    // The socket is already listening when this thread starts, so a client that connects before
    // accept is reached waits in the queue and is not refused.
    std::thread server([&] {
        pollfd waiting{listener, POLLIN, 0};
        // The wait is bounded because the loader may throw without ever connecting. Blocking in
        // accept would then leave the join below waiting for ever.
        if (::poll(&waiting, 1, 10000) != 1) return;
        const int peer = ::accept(listener, nullptr, nullptr);
        timeval limit{10, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[4096];
        // A request may arrive in several pieces, so bytes are collected until the blank line that
        // ends the headers. A GET has no body to wait for.
        while (received.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
            // Zero means the client closed the connection, and a negative count covers the
            // ten-second receive timeout. Either way the bytes received so far are kept.
            if (n <= 0) break;
            received.append(buffer, static_cast<std::size_t>(n));
        }
        const std::string body = "{\"bars\":[]}";
        const std::string answer = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                   "Connection: close\r\nContent-Length: " +
                                   std::to_string(body.size()) + "\r\n\r\n" + body;
        ::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL);
        ::close(peer);
    });
    // The options were passed by value, so the caller keeps its own address. The cache folder is
    // copied along with them, and the result therefore lands in the fixture's folder.
    options.baseUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    try {
        getBars("SPY", "2015-01-01", "2021-03-31", keyId, secret, options);
    } catch (...) {
        // The thread must be joined before the exception leaves: destroying a thread that is still
        // joinable terminates the program.
        server.join();
        ::close(listener);
        throw;
    }
    // Joining also makes it correct to read the received text, which the server thread writes
    // without a lock.
    server.join();
    ::close(listener);
    return received;
}

TEST_F(MarketData, EmptyKeysGoOutAsEmptyHeaders) {
    const std::string request = captureOneRequest(options, "", "");
    // The line break directly after the colon shows that the header was sent with an empty value
    // and not left out.
    EXPECT_THAT(request, HasSubstr("\r\nApca-Api-Key-Id:\r\n"));
    EXPECT_THAT(request, HasSubstr("\r\nApca-Api-Secret-Key:\r\n"));
    // The dates given to getBars inside the helper equal the fixture's range, so the file is found
    // under the usual name.
    EXPECT_EQ(readFile(fileOf("SPY")), "[]");
}

// The repeated token is not the one just before it: the sequence is a, b, a. Comparing with the
// previous token alone would miss this, so the loader has to remember the tokens it has seen.
TEST_F(MarketData, RepeatedPageTokenFailsInsteadOfLooping) {
    market.addPage("SPY", json::Array{}, "a");
    market.addPage("SPY", json::Array{}, "b");
    market.addPage("SPY", json::Array{}, "a");
    market.addPage("SPY", json::Array{}); // never reached
    try {
        fetch("SPY");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message(),
                  "could not load SPY from Alpaca: the page token \"a\" came back a second time");
    }
    // The third answer is the one that brings "a" back, and the loader stops there without sending
    // it again.
    EXPECT_EQ(market.requests().size(), 3u);
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

TEST_F(MarketData, StalledAnswerFailsAfterTheStallLimit) {
    // The fake holds its answer for 20 seconds, far beyond this limit, so an error naming 1 second
    // can only come from the stall check.
    options.stallTimeout = std::chrono::seconds(1);
    // On the first page, and on a later one over the connection the first page opened.
    market.addPage("SPY", json::Array{}, std::nullopt, std::chrono::seconds(20));
    market.addPage("QQQ", json::Array{}, "next");
    market.addPage("QQQ", json::Array{}, std::nullopt, std::chrono::seconds(20));
    for (const char* symbol : {"SPY", "QQQ"}) {
        try {
            fetch(symbol);
            ADD_FAILURE() << "no error";
        } catch (const HttpError& e) {
            EXPECT_EQ(e.message(), std::string("could not load ") + symbol +
                                       " from Alpaca: no data received for 1 s");
            EXPECT_EQ(e.status(), 0);
        }
    }
    // One request for SPY and two for QQQ. The first QQQ page arrived complete, but it is not
    // cached because the set of pages was never finished.
    EXPECT_EQ(market.requests().size(), 3u);
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

TEST_F(MarketData, ConnectionThatNeverOpensFailsAfterTheConnectLimit) {
    // A loopback listener that never accepts, its queue filled: further connects get no answer.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
    // A backlog of 0 keeps the queue of waiting connections as short as the system allows, so a
    // few connections fill it.
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        // Non-blocking, because the connects that find the queue full would otherwise hold up the
        // test itself. Their results do not matter; they only have to occupy the queue.
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), length);
    }
    // Gives the loopback handshakes time to settle, so that the queue is full before the loader
    // tries to connect.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    options.baseUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    options.connectTimeout = std::chrono::seconds(1);
    try {
        fetch("SPY");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message(), "could not load SPY from Alpaca: no connection within 1 s");
    }
    // Closed only after the fetch has ended, since closing any of these earlier could change the
    // state of the queue while the loader is still waiting.
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

TEST_F(MarketData, ConnectionFailureNamesTheSymbolButNeverTheKeys) {
    {
        // Borrows a port that was in use a moment ago. Leaving the block destroys the server while
        // its address stays in the options, so the connection is refused at once and no timeout is
        // involved.
        FakeMarketData gone;
        options.baseUrl = gone.baseUrl();
    } // nothing listens on that port any more
    try {
        fetch("SPY", "key-id-1234", "secret-5678");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_THAT(e.message(), HasSubstr("could not load SPY from Alpaca: "));
        EXPECT_THAT(e.message(), Not(HasSubstr("key-id-1234")));
        EXPECT_THAT(e.message(), Not(HasSubstr("secret-5678")));
    }
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

TEST_F(MarketData, KeysWithLineBreaksAreRefusedBeforeAnyRequest) {
    // A page is ready, so a request that did go out would succeed and be recorded. The empty list
    // at the end therefore proves that the check comes before the network.
    market.addPage("SPY", json::Array{});
    // Copied as it is into the request, this key would end its own header line and start another
    // named X-Other. The next line shows that a single trailing line feed is enough to be refused.
    EXPECT_THROW(fetch("SPY", "id\r\nX-Other: 1", "secret"), ArgumentError);
    EXPECT_THROW(fetch("SPY", "id", "secret\n"), ArgumentError);
    EXPECT_TRUE(market.requests().empty());
}

TEST_F(MarketData, SymbolIsOnePathSegmentAndOneFile) {
    // The segment is what must appear in the request path. An unescaped slash would split BTC/USD
    // into two segments, a question mark would start the query, and "." and ".." would be resolved
    // away as steps in the path, so even dots are escaped when they make up the whole symbol. The
    // dot in BRK.B stays.
    const struct {
        const char* symbol;
        const char* segment;
    } cases[] = {
        {"BRK.B", "BRK.B"}, {"BTC/USD", "BTC%2FUSD"}, {".", "%2E"},
        {"..", "%2E%2E"},   {"A B?#", "A%20B%3F%23"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        market.addPage(c.symbol, json::Array{FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)});
        EXPECT_EQ(fetch(c.symbol).size(), 1u);
        const auto requests = market.requestsFor(c.symbol);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, std::string("/v2/stocks/") + c.segment + "/bars");
        const std::filesystem::path file = fileOf(c.symbol);
        // The file sits directly in the cache folder, so neither a slash nor ".." in a symbol
        // leads to another folder.
        EXPECT_EQ(file.parent_path(), options.cacheFolder);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
    // As many files as symbols: no two of them share a name after escaping.
    EXPECT_EQ(cacheFiles().size(), std::size(cases));
    EXPECT_EQ(fileOf("BTC/USD").filename(), "data_BTC%2FUSD_2015-01-01_2021-03-31_v2.json");
}

TEST_F(MarketData, DaysMustBeYearMonthDay) {
    // With no folder given, the path is relative and starts with the default folder name.
    EXPECT_EQ(cachePath("SPY", "2015-01-01", "2020-12-31"),
              "alpaca_data/data_SPY_2015-01-01_2020-12-31_v2.json");
    // The list mixes wrong shapes with days that do not exist, such as month 13 and 30 February. A
    // full timestamp is refused as well, although it starts with a valid day. Since the text
    // becomes part of a file name, "../../etc" has to fail here too.
    for (const char* bad : {"", "2015-1-01", "2015/01/01", "20150101", "2015-13-01", "2015-02-30",
                            "2015-01-01T00:00:00Z", "../../etc", "2015-01-0x"}) {
        SCOPED_TRACE(bad);
        // The bad text is tried as the first day here and as the last day in the next line, so
        // both ends of the range are checked.
        EXPECT_THROW(cachePath("SPY", bad, "2020-12-31"), ArgumentError);
        EXPECT_THROW(getBars("SPY", "2015-01-01", bad, "id", "secret", options), ArgumentError);
    }
    try {
        cachePath("SPY", "2015-1-1", "2020-12-31");
        ADD_FAILURE() << "no error for 2015-1-1";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), "invalid date \"2015-1-1\": expected yyyy-MM-dd");
    }
    EXPECT_TRUE(market.requests().empty());
}

// A damaged cache file holds nothing that cannot be fetched again: each is reported, fetched
// again and replaced, where it used to fail every later run over its range.
TEST_F(MarketData, DamagedCacheFilesAreFetchedAgainAndReplaced) {
    const std::string good = R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":1})";
    // Columns count from 1 and point just past the end when text is missing: the truncated file
    // has 6 characters, so the error is at column 7. The NUL case passes its length of 6
    // explicitly, because the string literal would otherwise end at the NUL; what comes before
    // that byte is a complete array, so a reader that stopped there would accept the file.
    const struct {
        const char* name;
        std::string content;
        const char* damage; // in the console line
    } cases[] = {
        {"truncated", "[{\"t\":", "invalid JSON at line 1, column 7: unexpected end of text"},
        {"empty", "", "invalid JSON at line 1, column 1: unexpected end of text"},
        {"not JSON", "<html>", "invalid JSON at line 1, column 1: unexpected \"<\""},
        {"junk after a NUL", "[" + good + std::string("]\0,[1]", 6), "unexpected byte 0x00"},
        {"an object", "{}", "the file does not hold a JSON array"},
        {"not a bar", "[1]", "bar is not a JSON object"},
        {"a bar without c", R"([{"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1}])",
         "bar has no \"c\""},
        {"a text price", R"([{"t":"2021-03-05T05:00:00Z","o":"1","h":1,"l":1,"c":1}])",
         "bar \"o\" is not a number"},
        {"bars out of order",
         "[" + good + R"(,{"t":"2021-03-04T05:00:00Z","o":1,"h":1,"l":1,"c":1}])",
         "bar 2 (2021-03-04) comes after 2021-03-05 instead of before it"},
        {"a negative close", R"([{"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":-2}])",
         "bar 1 (2021-03-05) has the closing price -2.0, not above zero"},
    };
    // Dated differently from the bars in the damaged files, so a bar that had been kept from the
    // old content would show up in the result.
    const json::Array fresh{FakeMarketData::bar("2021-03-08", 10, 11, 9, 10.5)};
    std::filesystem::create_directories(options.cacheFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMarketData fake;
        fake.addPage("SPY", fresh);
        options.baseUrl = fake.baseUrl();
        // The temporary stream closes at the end of this statement, which puts the content on disk
        // before the fetch reads it.
        std::ofstream(fileOf("SPY"), std::ios::binary | std::ios::trunc) << c.content;
        ::testing::internal::CaptureStderr();
        const std::vector<Bar> bars = fetch("SPY");
        // Ends the capture before the assertions, so that their own failure messages reach the
        // console.
        const std::string console = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(bars, (std::vector<Bar>{{"2021-03-08", 10.0, 10.5}}));
        EXPECT_EQ(readFile(fileOf("SPY")), json::encode(fresh));
        EXPECT_EQ(fake.requests().size(), 1u);
        EXPECT_THAT(console,
                    HasSubstr("bar cache file " + fileOf("SPY").string() + " is damaged ("));
        EXPECT_THAT(console, HasSubstr(c.damage));
        EXPECT_THAT(console, HasSubstr("fetching SPY again"));
    }
    // Ten damaged files were replaced in turn under the same name, and no renamed or temporary
    // copy is left beside it.
    EXPECT_THAT(cacheFiles(), ElementsAre("data_SPY_2015-01-01_2021-03-31_v2.json"));
}

// Only a regular file is read: a pipe would block the run for ever, and neither can be mended by
// writing over it.
TEST_F(MarketData, CachePathThatIsNoFileIsAClearError) {
    std::filesystem::create_directories(options.cacheFolder);
    // Nothing ever opens the writing end, so a plain blocking open for reading would wait for
    // ever. The loader has to find out what kind of file it is first.
    ASSERT_EQ(::mkfifo(fileOf("PIPE").c_str(), 0600), 0);
    std::filesystem::create_directories(fileOf("DIR"));
    const struct {
        const char* symbol;
        const char* kind;
    } cases[] = {{"PIPE", "a pipe"}, {"DIR", "a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.symbol);
        // The queued page would let a fetch succeed, so the empty request list below shows that
        // the loader stopped at the path and did not fall back to the service.
        market.addPage(c.symbol, json::Array{});
        try {
            fetch(c.symbol);
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), "could not read the bar cache file " +
                                       fileOf(c.symbol).string() + " for " + c.symbol + ": it is " +
                                       c.kind);
        }
    }
    EXPECT_TRUE(market.requests().empty());
}

// A file that cannot be read says why, and is left alone: writing over it would fail the same way.
TEST_F(MarketData, UnreadableCacheFileSaysWhy) {
    std::filesystem::create_directories(options.cacheFolder);
    std::ofstream(fileOf("SPY")) << "[]";
    // The content is a valid empty cache, so the missing permission is the only possible cause of
    // the error.
    std::filesystem::permissions(fileOf("SPY"), std::filesystem::perms::none);
    market.addPage("SPY", json::Array{});
    // Root reads any file unless this thread checks files as nobody.
    if (::geteuid() == 0) ::setfsuid(65534);
    try {
        fetch("SPY");
        ADD_FAILURE() << "no error";
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), "could not read the bar cache file " + fileOf("SPY").string() +
                                   " for SPY: Permission denied");
    }
    // Put back before the fixture removes the folder, which nobody would not be allowed to do.
    if (::geteuid() == 0) ::setfsuid(0);
    EXPECT_TRUE(market.requests().empty());
}

TEST_F(MarketData, SymbolTooLongForAFileNameIsRefusedBeforeAnyRequest) {
    // Common file systems allow 255 bytes in a name, which 300 letters exceed before the dates are
    // even added. Checking this first avoids fetching pages that could not be stored. The message
    // quotes 40 of the letters and then an ellipsis.
    const std::string symbol(300, 'A');
    market.addPage(symbol, json::Array{});
    try {
        fetch(symbol);
        ADD_FAILURE() << "no error";
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(),
                  "the symbol \"" + std::string(40, 'A') + "…\" is too long for a cache file name");
    }
    EXPECT_TRUE(market.requests().empty());
}

// Larger than one read block, so a file read short or past its end shows as missing, repeated
// or mangled bars.
TEST_F(MarketData, LargeCacheFileIsReadWhole) {
    json::Array page;
    std::vector<Bar> want;
    // Two thousand consecutive days from 2 January 2015 end on 23 June 2020, inside the requested
    // range. Weekends are included, since the loader asks for rising dates and not for trading
    // days.
    std::chrono::sys_days day = std::chrono::year(2015) / 1 / 2;
    for (int i = 0; i < 2000; ++i, day += std::chrono::days(1)) {
        const std::chrono::year_month_day ymd(day);
        // Ten characters for yyyy-MM-dd and one for the terminating NUL.
        char date[11];
        std::snprintf(date, sizeof date, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                      static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
        // Steps of a quarter and an eighth are exact in binary, so prices can be compared for
        // equality after the trip through text. Each day has its own pair: day 1 has 100.25 and
        // 100.625, day 2 has 100.5 and 100.75.
        const double open = 100 + i * 0.25, close = 100.5 + i * 0.125;
        page.push_back(FakeMarketData::bar(date, open, close + 1, open - 1, close));
        want.push_back({date, open, close});
    }
    std::filesystem::create_directories(options.cacheFolder);
    // The indented form also shows that a cache file need not have the compact layout the loader
    // writes.
    const std::string text = json::encodeIndented(page);
    // Guards the purpose of the test: if the encoding became much shorter, the file might fit into
    // one block and the test would pass without checking anything.
    ASSERT_GT(text.size(), 200000u);
    std::ofstream(fileOf("SPY"), std::ios::binary) << text;
    EXPECT_EQ(fetch("SPY"), want);
    EXPECT_TRUE(market.requests().empty());
}

// The simdjson reader of cache files against the generic one: the same bars for every file it
// accepts, and the generic reader's error for every file it does not.
TEST(MarketDataCacheText, ReadsLikeTheGenericReader) {
    const std::string bar = R"({"t":"2021-03-05T05:00:00Z","o":100,"h":102.5,"l":99,"c":101.25})";
    // No expected results are listed, because the generic reader supplies them. The texts aim at
    // places where two parsers easily differ: negative zero, integers at and beyond 64 bits,
    // repeated and escaped keys, numbers too large for a double, broken literals inside ignored
    // keys, and bytes after the closing bracket. In the last one the outer array and object come
    // on top of kMaxDepth nested arrays.
    const std::string cases[] = {
        "[]",
        " [ " + bar + " ] \n",
        "[" + bar + "," + bar + "]",
        R"([{"t":"2021-03-05","o":-0,"h":1,"l":1,"c":-0.0,"v":[1,{"x":null}],"n":true}])",
        R"([{"t":"2021-03-05","o":18446744073709551615,"h":1,"l":1,"c":12345678901234567890123}])",
        R"([{"\u0074":"2021-03-05","o":1,"h":1,"l":1,"c":1,"c":2.5}])",
        R"([{"t":"2021-03-05","o":"x","o":1,"h":1,"l":1,"c":1}])",
        R"([{"t":"2021-03-05","o":1,"o":"x","h":1,"l":1,"c":1}])",
        R"([{"t":"2021-03\u002d05","o":1,"h":1,"l":1,"c":1,"x":"\ud83d\ude00"}])",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":1e999}])",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":170.589)" + std::string(120, '0') + "6}]",
        R"([{"t":"2021-03-05","o":1)" + std::string(30, '0') + R"(,"h":1,"l":1,"c":-0e5}])",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":1,"x":n}])",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":1,"x":nul}])",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":1,"v":tru}])",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":1,"x":"a	b"}])",
        R"([{"t":"2021-03-0","o":1,"h":1,"l":1,"c":1}])",
        R"([{"t":"2021-03-05","o":1,"h":null,"l":1,"c":1}])",
        "[" + bar + "]" + std::string("\0", 1),
        "[" + bar + "] x",
        "[" + bar + ",]",
        "{}",
        R"([{"t":"2021-03-05","o":1,"h":1,"l":1,"c":1,"x":)" + std::string(json::kMaxDepth, '[') +
            std::string(json::kMaxDepth, ']') + "}]",
    };
    for (const std::string& text : cases) {
        SCOPED_TRACE(text);
        std::vector<Bar> generic;
        std::string genericError;
        try {
            const json::Value decoded = json::parse(text);
            // The generic parser accepts any JSON value, so the rule that a cache file holds an
            // array is added here with the same wording the cache reader uses.
            if (!decoded.isArray()) throw TypeError("the file does not hold a JSON array");
            for (const json::Value& v : decoded.asArray())
                generic.push_back(Bar::fromAlpaca(v));
        } catch (const Error& e) {
            // Holds the first failure, whether it came from the parser or from a bar. It stays
            // empty when the text is accepted, and both outcomes below are checked against it.
            genericError = e.message();
        }
        try {
            const std::vector<Bar> bars = barsFromCacheText(text);
            // Reached only when the cache reader accepted the text, so the generic reader must
            // have accepted it as well.
            EXPECT_EQ(genericError, "");
            ASSERT_EQ(bars.size(), generic.size());
            for (std::size_t i = 0; i < bars.size(); ++i) {
                EXPECT_EQ(bars[i].date, generic[i].date);
                // Bit for bit: -0.0 and 0.0 differ here.
                EXPECT_EQ(std::bit_cast<std::uint64_t>(bars[i].open),
                          std::bit_cast<std::uint64_t>(generic[i].open));
                EXPECT_EQ(std::bit_cast<std::uint64_t>(bars[i].close),
                          std::bit_cast<std::uint64_t>(generic[i].close));
            }
        } catch (const Error& e) {
            // If only the cache reader refuses the text, genericError is empty and differs from
            // its message, so this line also catches a reader that is too strict.
            EXPECT_EQ(e.message(), genericError);
        }
    }
}

TEST(MarketDataBar, FromAlpaca) {
    // The timestamp is cut to its first ten characters, integer prices become doubles, and the
    // extra key "v" is ignored.
    const Bar bar = Bar::fromAlpaca(
        json::parse(R"({"t":"2021-03-05T05:00:00Z","o":100,"h":102.5,"l":99,"c":101.25,"v":7})"));
    EXPECT_EQ(bar, (Bar{"2021-03-05", 100.0, 101.25}));

    // High and low are required and must be numbers although a Bar keeps neither. The timestamp
    // "2021-03-0" is a text of 9 characters, one short of a day, and so raises an argument error
    // where a wrong type or a missing key raises a type error.
    const struct {
        const char* json;
        bool range; // a short timestamp rather than a missing or mistyped key
    } bad[] = {
        {R"([])", false},
        {R"({"o":1,"h":1,"l":1,"c":1})", false},
        {R"({"t":20210305,"o":1,"h":1,"l":1,"c":1})", false},
        {R"({"t":"2021-03-0","o":1,"h":1,"l":1,"c":1})", true},
        {R"({"t":"2021-03-05T05:00:00Z","o":"1","h":1,"l":1,"c":1})", false},
        {R"({"t":"2021-03-05T05:00:00Z","o":1,"l":1,"c":1})", false},
        {R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":null,"c":1})", false},
        {R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":true})", false},
    };
    for (const auto& c : bad) {
        if (c.range)
            EXPECT_THROW(Bar::fromAlpaca(json::parse(c.json)), ArgumentError) << c.json;
        else
            EXPECT_THROW(Bar::fromAlpaca(json::parse(c.json)), TypeError) << c.json;
    }
}

TEST_F(MarketData, LoadBarsRaisesTheEarliestFailureAfterEveryFetchEnded) {
    // Listed first but failing last, so list order and time order differ.
    market.addResponse("SLOW", {500, R"({"message":"slow failure"})", "application/json",
                                std::chrono::milliseconds(600)});
    // Fails at once, while SLOW takes 600 ms and OK 300 ms. The error of FAST must win although
    // SLOW is listed first. This relies on the default pool running more than one fetch at a time.
    market.addResponse("FAST", {403, R"({"message":"fast failure"})"});
    market.addPage("OK", json::Array{FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)},
                   std::nullopt, std::chrono::milliseconds(300));
    try {
        loadBars({"SLOW", "FAST", "OK"}, kFrom, kTo, "id", "secret", options);
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message(), "could not load FAST from Alpaca (403): fast failure");
    }
    // The slow success had finished and cached its bars before the error came out.
    EXPECT_THAT(cacheFiles(), ElementsAre("data_OK_2015-01-01_2021-03-31_v2.json"));
    // The early failure did not cancel the others: all three symbols were requested.
    EXPECT_EQ(market.requests().size(), 3u);
}

TEST_F(MarketData, LoadBarsKeepsListOrderAndOneEntryPerSymbol) {
    // QQQ answers first, and SPY is listed twice.
    market.addPage("SPY", json::Array{FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)},
                   std::nullopt, std::chrono::milliseconds(200));
    // A second answer for SPY, so the test does not depend on whether a symbol listed twice is
    // fetched once or twice.
    market.addPage("SPY", json::Array{FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)},
                   std::nullopt, std::chrono::milliseconds(200));
    market.addPage("QQQ", json::Array{FakeMarketData::bar("2021-03-04", 3, 4, 2.5, 3.5),
                                      FakeMarketData::bar("2021-03-05", 4, 5, 3.5, 4.5)});
    const BarsBySymbol bars = loadBars({"SPY", "QQQ", "SPY"}, kFrom, kTo, "id", "secret", options);
    ASSERT_EQ(bars.size(), 2u);
    // A repeated symbol keeps the place of its first mention, so SPY stays ahead of QQQ even
    // though its answer arrives 200 ms later.
    EXPECT_EQ(bars.entries()[0].first, "SPY");
    EXPECT_EQ(bars.entries()[1].first, "QQQ");
    EXPECT_EQ(*bars.find("SPY"), (std::vector<Bar>{{"2021-03-05", 1.0, 1.5}}));
    EXPECT_EQ(bars.find("QQQ")->size(), 2u);
    // A symbol that was not asked for gives a null pointer, which callers can tell apart from a
    // symbol with an empty list of bars.
    EXPECT_EQ(bars.find("IWM"), nullptr);
}

// The variable is removed first, so a value set in the developer's own shell cannot change the
// result, and removed again before the assertions so that later tests do not see it.
TEST_F(MarketData, BaseAddressComesFromTheEnvironmentUnlessTheCallerGivesOne) {
    ::unsetenv("KESTROW_MARKET_DATA_URL");
    EXPECT_EQ(marketDataBaseUrl(), kDefaultMarketDataUrl);

    market.addPage("SPY", json::Array{});
    ::setenv("KESTROW_MARKET_DATA_URL", (market.baseUrl() + "/").c_str(), 1);
    // The fixture had filled in the address. Only an empty one makes the loader turn to the
    // environment.
    options.baseUrl.clear();
    EXPECT_TRUE(fetch("SPY").empty());
    ::unsetenv("KESTROW_MARKET_DATA_URL");
    ASSERT_EQ(market.requests().size(), 1u);
    // The variable was set with a trailing slash, so a single slash at the start of the path shows
    // that the two parts were joined without doubling it.
    EXPECT_EQ(market.requests()[0].path, "/v2/stocks/SPY/bars");
}

} // namespace
