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
#include <unistd.h>

#include <csignal>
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

const std::vector<std::string> kQueryKeys = {"start", "end", "timeframe", "limit", "adjustment"};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class MarketData : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = std::filesystem::temp_directory_path() /
                  ("kestrow-market-data-" + std::to_string(std::random_device{}()));
        options.baseUrl = market.baseUrl();
        options.cacheFolder = folder_ / "alpaca_data";
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::filesystem::path fileOf(const std::string& symbol) const {
        return cachePath(symbol, kFrom, kTo, options.cacheFolder);
    }
    std::vector<std::string> cacheFiles() const {
        std::vector<std::string> names;
        if (!std::filesystem::exists(options.cacheFolder)) return names;
        for (const auto& e : std::filesystem::directory_iterator(options.cacheFolder))
            names.push_back(e.path().filename().string());
        return names;
    }
    std::vector<Bar> fetch(const std::string& symbol, const std::string& keyId = "id",
                           const std::string& secret = "secret") {
        return getBars(symbol, kFrom, kTo, keyId, secret, options);
    }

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
    integral.set("o", 100); // an integer on the wire
    json::Object last = FakeMarketData::bar("2021-03-08", 101, 103, 100, 102);
    const std::string token = "page 2/+=&"; // needs encoding as a query component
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
    std::vector<std::string> paged = kQueryKeys;
    paged.push_back("page_token");
    EXPECT_EQ(requests[1].queryKeys(), paged);
    EXPECT_EQ(requests[1].queryValue("page_token"), token);

    // One compact file holding both pages' raw objects, every key kept.
    EXPECT_THAT(cacheFiles(), ElementsAre("data_SPY_2015-01-01_2021-03-31_v2.json"));
    EXPECT_EQ(readFile(fileOf("SPY")), json::encode(json::Array{first, integral, last}));

    // The file answers from now on, whatever the keys.
    EXPECT_EQ(fetch("SPY", "", ""), want);
    EXPECT_EQ(market.requests().size(), 2u);
}

TEST_F(MarketData, PageWithoutBarsCachesAnEmptyList) {
    market.addResponse("SPY", {200, R"({"bars":null})"});
    market.addResponse("QQQ", {200, R"({"next_page_token":null})"});
    for (const char* symbol : {"SPY", "QQQ"}) {
        EXPECT_TRUE(fetch(symbol).empty()) << symbol;
        EXPECT_EQ(readFile(fileOf(symbol)), "[]") << symbol;
        EXPECT_TRUE(fetch(symbol).empty()) << symbol;
    }
    EXPECT_EQ(market.requests().size(), 2u);
}

struct FailureCase {
    const char* name;
    FakeResponse response;
    enum Kind { Http, Format, Type, Argument } kind;
    const char* message; // exact text; nullptr where the decoder words it
};

TEST_F(MarketData, FailedPagesRaiseTheirErrorAndWriteNothing) {
    const std::string noHigh = R"({"t":"2021-03-05T05:00:00Z","o":1,"l":1,"c":1})";
    const std::string goodBar = R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":1})";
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
        EXPECT_EQ(fake.requests().size(), 1u);
    }
}

TEST_F(MarketData, CacheFileThatCannotBeWrittenFailsTheFetchAndLeavesNoFile) {
    const std::string bar = R"({"t":"2021-03-05T05:00:00Z","o":1,"h":1,"l":1,"c":1})";
    struct Case {
        const char* name;
        std::function<void()> restrict, restore;
    };
    const auto folder = options.cacheFolder;
    const Case cases[] = {
        // Root writes into a read-only folder anyway unless this thread checks files as nobody.
        {"read-only folder",
         [folder] {
             std::filesystem::create_directories(folder);
             using std::filesystem::perms;
             std::filesystem::permissions(folder, perms::owner_read | perms::owner_exec |
                                                      perms::group_read | perms::group_exec |
                                                      perms::others_read | perms::others_exec);
             if (::geteuid() == 0) ::setfsuid(65534);
         },
         [folder] {
             if (::geteuid() == 0) ::setfsuid(0);
             std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
         }},
        // Sixteen bytes and no more: the write stops part way through the file.
        {"write cut short",
         [] {
             std::signal(SIGXFSZ, SIG_IGN);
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
        fake.addResponse("SPY", {200, "{\"bars\":[" + bar + "," + bar + "]}"});
        options.baseUrl = fake.baseUrl();
        c.restrict();
        EXPECT_THROW(fetch("SPY"), std::filesystem::filesystem_error);
        c.restore();
        EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
        EXPECT_EQ(fake.requests().size(), 1u);
    }
}

// The fake server's HTTP parser drops headers without a value, so empty keys are checked on the
// raw bytes of one request received on a plain loopback socket.
std::string captureOneRequest(MarketDataOptions options, const std::string& keyId,
                              const std::string& secret) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    std::string received;
    std::thread server([&] {
        pollfd waiting{listener, POLLIN, 0};
        if (::poll(&waiting, 1, 10000) != 1) return;
        const int peer = ::accept(listener, nullptr, nullptr);
        timeval limit{10, 0};
        ::setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        char buffer[4096];
        while (received.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(peer, buffer, sizeof buffer, 0);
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
    options.baseUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    try {
        getBars("SPY", "2015-01-01", "2021-03-31", keyId, secret, options);
    } catch (...) {
        server.join();
        ::close(listener);
        throw;
    }
    server.join();
    ::close(listener);
    return received;
}

TEST_F(MarketData, EmptyKeysGoOutAsEmptyHeaders) {
    const std::string request = captureOneRequest(options, "", "");
    EXPECT_THAT(request, HasSubstr("\r\nApca-Api-Key-Id:\r\n"));
    EXPECT_THAT(request, HasSubstr("\r\nApca-Api-Secret-Key:\r\n"));
    EXPECT_EQ(readFile(fileOf("SPY")), "[]");
}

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
    EXPECT_EQ(market.requests().size(), 3u);
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

TEST_F(MarketData, StalledAnswerFailsAfterTheStallLimit) {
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
    ASSERT_EQ(::listen(listener, 0), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    std::vector<int> fillers;
    for (int i = 0; i < 3; ++i) {
        fillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(fillers.back(), reinterpret_cast<sockaddr*>(&address), length);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    options.baseUrl = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    options.connectTimeout = std::chrono::seconds(1);
    try {
        fetch("SPY");
        ADD_FAILURE() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.message(), "could not load SPY from Alpaca: no connection within 1 s");
    }
    for (int fd : fillers)
        ::close(fd);
    ::close(listener);
    EXPECT_THAT(cacheFiles(), ::testing::IsEmpty());
}

TEST_F(MarketData, ConnectionFailureNamesTheSymbolButNeverTheKeys) {
    {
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
    market.addPage("SPY", json::Array{});
    EXPECT_THROW(fetch("SPY", "id\r\nX-Other: 1", "secret"), ArgumentError);
    EXPECT_THROW(fetch("SPY", "id", "secret\n"), ArgumentError);
    EXPECT_TRUE(market.requests().empty());
}

TEST_F(MarketData, SymbolIsOnePathSegmentAndOneFile) {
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
        EXPECT_EQ(file.parent_path(), options.cacheFolder);
        EXPECT_TRUE(std::filesystem::is_regular_file(file));
    }
    EXPECT_EQ(cacheFiles().size(), std::size(cases));
    EXPECT_EQ(fileOf("BTC/USD").filename(), "data_BTC%2FUSD_2015-01-01_2021-03-31_v2.json");
}

TEST_F(MarketData, DaysMustBeYearMonthDay) {
    EXPECT_EQ(cachePath("SPY", "2015-01-01", "2020-12-31"),
              "alpaca_data/data_SPY_2015-01-01_2020-12-31_v2.json");
    for (const char* bad : {"", "2015-1-01", "2015/01/01", "20150101", "2015-13-01", "2015-02-30",
                            "2015-01-01T00:00:00Z", "../../etc", "2015-01-0x"}) {
        SCOPED_TRACE(bad);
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

TEST_F(MarketData, BadCacheFilesFailAndStayAsTheyAre) {
    const struct {
        const char* content;
        bool format; // the decoder's error rather than a type error
    } cases[] = {
        {"[{\"t\":", true},
        {"{}", false},
        {"[1]", false},
        {R"([{"t":"2021-03-05T05:00:00Z","o":"1","h":1,"l":1,"c":1}])", false},
    };
    std::filesystem::create_directories(options.cacheFolder);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(fileOf("SPY"), std::ios::binary | std::ios::trunc) << c.content;
        if (c.format)
            EXPECT_THROW(fetch("SPY"), FormatError);
        else
            EXPECT_THROW(fetch("SPY"), TypeError);
        EXPECT_EQ(readFile(fileOf("SPY")), c.content);
    }
    EXPECT_TRUE(market.requests().empty());
}

// Larger than one read block, so a file read short or past its end shows as missing, repeated
// or mangled bars.
TEST_F(MarketData, LargeCacheFileIsReadWhole) {
    json::Array page;
    std::vector<Bar> want;
    for (int i = 0; i < 3000; ++i) {
        const std::string day = "20" + std::to_string(10 + i / 300) + "-0" +
                                std::to_string(1 + i / 30 % 9) + "-" + std::to_string(10 + i % 18);
        const double open = 100 + i * 0.25, close = 100.5 + i * 0.125;
        page.push_back(FakeMarketData::bar(day, open, close + 1, open - 1, close));
        want.push_back({day, open, close});
    }
    std::filesystem::create_directories(options.cacheFolder);
    const std::string text = json::encodeIndented(page);
    ASSERT_GT(text.size(), 200000u);
    std::ofstream(fileOf("SPY"), std::ios::binary) << text;
    EXPECT_EQ(fetch("SPY"), want);
    EXPECT_TRUE(market.requests().empty());
}

TEST(MarketDataBar, FromAlpaca) {
    const Bar bar = Bar::fromAlpaca(
        json::parse(R"({"t":"2021-03-05T05:00:00Z","o":100,"h":102.5,"l":99,"c":101.25,"v":7})"));
    EXPECT_EQ(bar, (Bar{"2021-03-05", 100.0, 101.25}));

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
    EXPECT_EQ(market.requests().size(), 3u);
}

TEST_F(MarketData, LoadBarsKeepsListOrderAndOneEntryPerSymbol) {
    // QQQ answers first, and SPY is listed twice.
    market.addPage("SPY", json::Array{FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)},
                   std::nullopt, std::chrono::milliseconds(200));
    market.addPage("SPY", json::Array{FakeMarketData::bar("2021-03-05", 1, 2, 0.5, 1.5)},
                   std::nullopt, std::chrono::milliseconds(200));
    market.addPage("QQQ", json::Array{FakeMarketData::bar("2021-03-04", 3, 4, 2.5, 3.5),
                                      FakeMarketData::bar("2021-03-05", 4, 5, 3.5, 4.5)});
    const BarsBySymbol bars = loadBars({"SPY", "QQQ", "SPY"}, kFrom, kTo, "id", "secret", options);
    ASSERT_EQ(bars.size(), 2u);
    EXPECT_EQ(bars.entries()[0].first, "SPY");
    EXPECT_EQ(bars.entries()[1].first, "QQQ");
    EXPECT_EQ(*bars.find("SPY"), (std::vector<Bar>{{"2021-03-05", 1.0, 1.5}}));
    EXPECT_EQ(bars.find("QQQ")->size(), 2u);
    EXPECT_EQ(bars.find("IWM"), nullptr);
}

TEST_F(MarketData, BaseAddressComesFromTheEnvironmentUnlessTheCallerGivesOne) {
    ::unsetenv("KESTROW_MARKET_DATA_URL");
    EXPECT_EQ(marketDataBaseUrl(), kDefaultMarketDataUrl);

    market.addPage("SPY", json::Array{});
    ::setenv("KESTROW_MARKET_DATA_URL", (market.baseUrl() + "/").c_str(), 1);
    options.baseUrl.clear();
    EXPECT_TRUE(fetch("SPY").empty());
    ::unsetenv("KESTROW_MARKET_DATA_URL");
    ASSERT_EQ(market.requests().size(), 1u);
    EXPECT_EQ(market.requests()[0].path, "/v2/stocks/SPY/bars");
}

} // namespace
