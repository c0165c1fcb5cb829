/*
 * Drives handleBacktestRequest from request JSON to result JSON, with a fake market data service
 * in place of the real one. The fixture serves three days of bars for two symbols and points the
 * options at that service and at a cache folder of its own, so the number of requests the service
 * has seen tells whether a run downloaded, read the cache or was refused first. Tests build their
 * input with request() and then check the result, the error and that count. The count only grows
 * within a test, so the order of runs and checks matters.
 */
#include "backtest.h"
#include "fake_market_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

using namespace kestrow;
using fakes::FakeMarketData;
using json::Object;

namespace {

Object obj(const std::string& text) {
    return json::parse(text).asObject();
}

// Binary mode leaves line ends as they are, which the exact comparison with the golden text needs.
// A missing file reads as empty text, so it shows up as a mismatch.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// AAA and SPY from the service; SPY closes above 385 only on 03-02.
class BacktestRequest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs apart: cache files left by another run would be read
        // instead of downloaded, and the request counts would come out too low.
        folder_ = std::filesystem::temp_directory_path() /
                  ("kestrow-backtest-" + std::to_string(std::random_device{}()));
        options.baseUrl = market.baseUrl();
        // Lies inside folder_, so that TearDown removes the cached bars with it.
        options.cacheFolder = folder_ / "alpaca_data";
        market.addPage("AAA", {FakeMarketData::bar("2021-03-01", 6800, 6900, 6700, 6811),
                               FakeMarketData::bar("2021-03-02", 6805, 6900, 6700, 6811),
                               FakeMarketData::bar("2021-03-03", 6900, 7100, 6800, 7000)});
        market.addPage("SPY", {FakeMarketData::bar("2021-03-01", 380, 381, 379, 380.5),
                               FakeMarketData::bar("2021-03-02", 381, 391, 380, 390.25),
                               FakeMarketData::bar("2021-03-03", 390, 391, 383, 384)});
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    // extraParams is pasted straight after the last fixed parameter, so it must be empty or begin
    // with a comma.
    static json::Value request(const std::string& extraParams, const Object& tree) {
        Object req;
        req.set("params", json::parse(R"({"from":"2021-03-01","to":"2021-03-03",)"
                                      R"("apikey":"id","apisecret":"secret")" +
                                      extraParams + "}"));
        req.set("data", tree);
        return req;
    }

    // GoogleTest builds a new fixture for each test, so every test starts with no requests seen
    // and an empty cache.
    FakeMarketData market;
    MarketDataOptions options;

private:
    std::filesystem::path folder_;
};

const char* kOneAsset = R"({"step":"root","children":[{"step":"asset","ticker":"AAA"}]})";

// The last sale rounds down: the excess of 28000 - 15378 = 12622 is 1.8 shares at 7000, so one is
// sold and the holding stays above its target.
TEST_F(BacktestRequest, EndToEndThroughTheMarketDataService) {
    // THEN (SPY above 385) holds all in AAA, ELSE half. Same close, 30000:
    //   03-01 ELSE: buy 2 at 6811, cash 16378
    //   03-02 THEN: buy 2 more at 6811, cash 2756
    //   03-03 ELSE: 4 × 7000 = 28000 against a target of 15378: sell 1, cash 9756, value 30756
    const Object tree = obj(R"({"step":"root","name":"e2e","children":[{"step":"if","children":[
        {"step":"if-child","is-else-condition?":false,"rhs-fixed-value?":true,
         "lhs-fn":"current-price","lhs-val":"SPY","comparator":"gt","rhs-val":"385",
         "show-analysis":true,"children":[{"step":"asset","ticker":"AAA"}]},
        {"step":"if-child","is-else-condition?":true,"children":[{"step":"wt-cash-specified",
         "children":[{"step":"asset","ticker":"AAA","weight":{"num":"50","den":100}}]}]}]}]})");
    const json::Value req =
        request(R"(,"initial_cash":"30000","trade_at":"close","slippage_bps":0)", tree);

    const std::string golden = readFile(std::filesystem::path(KESTROW_SOURCE_DIR) /
                                        "tests/fixtures/backtest/end_to_end_result.json");
    const std::string got = json::encode(handleBacktestRequest(req, options));
    // The golden file ends with a newline that the encoder does not write.
    EXPECT_EQ(got + "\n", golden);

    // One request per symbol, each carrying the request's apikey and apisecret as headers.
    ASSERT_EQ(market.requests().size(), 2u);
    for (const auto& r : market.requests()) {
        EXPECT_EQ(r.header("Apca-Api-Key-Id"), "id");
        EXPECT_EQ(r.header("Apca-Api-Secret-Key"), "secret");
    }
    // The second run reads the cache files and gives the same result.
    EXPECT_EQ(json::encode(handleBacktestRequest(req, options)), got);
    // Still two: the count would have grown if the repeat had gone back to the service.
    EXPECT_EQ(market.requests().size(), 2u);
}

TEST_F(BacktestRequest, Parameters) {
    struct Case {
        std::string params;
        std::string fillsAt;
        double initialValue;
        // Whether the run pays any slippage, not whether the parameter is given: "lots" and "NaN"
        // are accepted and cost nothing.
        bool slippage;
    };
    // Only the exact text "close" selects the close; "CLOSE" and a missing value both fill at the
    // next open. Cash may be a number or text with spaces around it. The last row sits just under
    // the refused 10000 bps, where a share at 6811 costs nearly 13622 to buy; the default cash of
    // 10000 would not cover one, so no slippage would be paid, hence the 100000.
    const std::vector<Case> cases = {
        {R"(,"trade_at":"close")", "close", 10000, false},
        {R"(,"trade_at":"open")", "next_open", 10000, false},
        {R"(,"trade_at":"CLOSE")", "next_open", 10000, false},
        {"", "next_open", 10000, false},
        {R"(,"initial_cash":50000,"trade_at":"close")", "close", 50000, false},
        {R"(,"initial_cash":" 2500.5 ","trade_at":"close")", "close", 2500.5, false},
        {R"(,"slippage_bps":1,"trade_at":"close")", "close", 10000, true},
        {R"(,"slippage_bps":"lots","trade_at":"close")", "close", 10000, false},
        {R"(,"slippage_bps":"NaN","trade_at":"close")", "close", 10000, false},
        {R"(,"initial_cash":100000,"slippage_bps":"9999.5","trade_at":"close")", "close", 100000,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        const Object stats = handleBacktestRequest(request(c.params, obj(kOneAsset)), options)
                                 .get("other_data")
                                 .asObject();
        EXPECT_EQ(json::textOf(stats.get("next_trade").asObject(), "fills_at"), c.fillsAt);
        EXPECT_EQ(stats.get("initial_value").asDouble(), c.initialValue);
        EXPECT_EQ(stats.get("slippage_paid").asDouble() > 0, c.slippage);
    }
}

TEST_F(BacktestRequest, RefusedBeforeAnyDownload) {
    // Other exception types pass through and fail the test, and a run that is not refused returns
    // a text that matches no expected message.
    const auto message = [&](const json::Value& req) -> std::string {
        try {
            handleBacktestRequest(req, options);
        } catch (const BacktestException& e) {
            return e.what();
        }
        return "no BacktestException";
    };
    // The upper bound is exclusive: 10000 is refused here, while 9999.5 runs in the Parameters
    // test. "1e400" is too large for a double and is refused like "Infinity".
    const std::vector<std::pair<std::string, std::string>> refused = {
        {R"(,"initial_cash":"0")", kInitialCashMessage},
        {R"(,"initial_cash":-100)", kInitialCashMessage},
        {R"(,"slippage_bps":-1)", kSlippageMessage},
        {R"(,"slippage_bps":"-9999")", kSlippageMessage},
        {R"(,"slippage_bps":10000)", kSlippageMessage},
        {R"(,"slippage_bps":"Infinity")", kSlippageMessage},
        {R"(,"slippage_bps":"-Infinity")", kSlippageMessage},
        {R"(,"slippage_bps":"1e400")", kSlippageMessage},
    };
    for (const auto& [params, want] : refused)
        EXPECT_EQ(message(request(params, obj(kOneAsset))), want) << params;
    Object reversed = request("", obj(kOneAsset)).asObject();
    // Objects are handles to shared contents, so setting a key on the object that get() returns
    // changes the request itself.
    reversed.get("params").asObject().set("from", "2021-03-04");
    EXPECT_EQ(message(reversed), "the start date 2021-03-04 is after the end date 2021-03-03");
    // A date of another form is refused as such, before the order of the two is compared.
    struct DateCase {
        std::string key;
        json::Value value; // null: the key is left out
        std::string want;
    };
    // 2024-1-2 also lies after the end date 2021-03-03, so its message shows which check comes
    // first. 2021-02-30 has the right shape but is no calendar day, the leading space is kept in
    // the message, and the number 20210301 is refused although its digits spell a date.
    const std::vector<DateCase> dates = {
        {"from", "2024-1-2", "the start date 2024-1-2 is not a date of the form YYYY-MM-DD"},
        {"to", "2021-3-3", "the end date 2021-3-3 is not a date of the form YYYY-MM-DD"},
        {"to", "2021/03/03", "the end date 2021/03/03 is not a date of the form YYYY-MM-DD"},
        {"from", " 2021-03-01", "the start date  2021-03-01 is not a date of the form YYYY-MM-DD"},
        {"from", "2021-02-30", "the start date 2021-02-30 is not a date of the form YYYY-MM-DD"},
        {"to", "2021-13-01", "the end date 2021-13-01 is not a date of the form YYYY-MM-DD"},
        {"from", 20210301, "the start date 20210301 is not a date of the form YYYY-MM-DD"},
        {"to", json::Value(), "the end date null is not a date of the form YYYY-MM-DD"},
    };
    for (const DateCase& c : dates) {
        Object req = request("", obj(kOneAsset)).asObject();
        Object params = req.get("params").asObject();
        if (c.value.isNull())
            params.remove(c.key);
        else
            params.set(c.key, c.value);
        EXPECT_EQ(message(req), c.want) << c.key << " " << json::encode(c.value);
    }
    EXPECT_EQ(
        message(request("", obj(R"({"step":"root","children":[{"step":"asset","ticker":""}]})"))),
        "the strategy has a condition with no ticker selected");

    // Params or a tree of the wrong type raise TypeError, not BacktestException.
    Object noParams;
    noParams.set("params", "from=2021-03-01");
    noParams.set("data", obj(kOneAsset));
    EXPECT_THROW(handleBacktestRequest(noParams, options), TypeError);
    Object noTree;
    // These params lack the dates too, so the TypeError shows that the tree is read before the
    // dates are checked.
    noTree.set("params", Object());
    EXPECT_THROW(handleBacktestRequest(noTree, options), TypeError);
    // Covers every refusal above, so it must stay ahead of the leap day run, which does download.
    EXPECT_TRUE(market.requests().empty());

    // A leap day is a date of that form.
    Object leapDay = request("", obj(kOneAsset)).asObject();
    leapDay.get("params").asObject().set("from", "2020-02-29");
    EXPECT_NO_THROW(handleBacktestRequest(leapDay, options));
}

// Unlike "0" or -100, text that is no number passes the early checks and fails only when it is
// parsed, after both symbols have been fetched.
TEST_F(BacktestRequest, CashThatIsNoNumberFailsAfterTheBarsAreLoaded) {
    try {
        handleBacktestRequest(request(R"(,"initial_cash":"abc")", obj(kOneAsset)), options);
        ADD_FAILURE() << "no error";
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "Invalid double");
        // The error carries the offending text apart from its fixed message.
        EXPECT_EQ(e.source(), "abc");
    }
    EXPECT_EQ(market.requests().size(), 2u);
    // The failed run still leaves its bars in the cache, under the symbol and the two dates.
    EXPECT_TRUE(
        std::filesystem::exists(cachePath("AAA", "2021-03-01", "2021-03-03", options.cacheFolder)));
}

} // namespace
