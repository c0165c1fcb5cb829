// The ticker search over the directory: the order of the three kinds of match, the early stop,
// the list limit, Enter, and the lines the page shows instead of rows.

#include "editors/ticker_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kestrow {
namespace {

std::vector<std::string> tickersOf(const std::vector<TickerMatch>& matches) {
    std::vector<std::string> out;
    for (const TickerMatch& match : matches) out.push_back(match.ticker);
    return out;
}

SymbolDirectory directoryOf(const std::vector<std::pair<std::string, std::string>>& rows) {
    std::vector<std::string> texts;
    for (const auto& [ticker, name] : rows) {
        texts.push_back(ticker);
        texts.push_back(name);
    }
    return SymbolDirectory(texts);
}

TEST(TickerMatches, ExactThenPrefixByLengthThenNameInTableOrder) {
    const SymbolDirectory directory = directoryOf({{"SPYDER", "Long prefix"},
                                                   {"XSPY", "Not a prefix, nor a name"},
                                                   {"ABC", "Spyglass Holdings"},
                                                   {"SPYG", "Short prefix"},
                                                   {"SPY", "SPDR S&P 500"},
                                                   {"DEF", "Inspyre Corp"}});
    EXPECT_EQ(tickersOf(tickerMatches("  spy ", directory)),
              (std::vector<std::string>{"SPY", "SPYG", "SPYDER", "ABC", "DEF"}));
    EXPECT_EQ(tickerMatches("spy", directory).front().name, "SPDR S&P 500");
}

TEST(TickerMatches, QueriesOnTheRealDirectory) {
    struct Case {
        const char* query;
        std::vector<std::string> first; // the leading tickers of the result
    };
    const std::vector<Case> cases = {
        {"spy", {"SPY", "SPYC", "SPYD", "SPYG", "SPYI", "SPYV", "SPYX"}},
        {"QQQ", {"QQQ"}},
        {"brk.b", {"BRK.B"}},
        {"brk.", {"BRK.B"}},
        {"aac.", {"AAC.U"}},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> got = tickersOf(tickerMatches(c.query, All_symbols()));
        ASSERT_GE(got.size(), c.first.size()) << c.query;
        EXPECT_EQ(std::vector<std::string>(got.begin(), got.begin() + c.first.size()), c.first)
            << c.query;
    }
    // After the tickers that begin with SPY come the entries whose names hold it.
    const std::vector<TickerMatch> spy = tickerMatches("spy", All_symbols());
    ASSERT_GT(spy.size(), 7u);
    EXPECT_EQ(spy[7].ticker, "DNUT");
}

TEST(TickerMatches, NothingForBlankOrUnknown) {
    EXPECT_TRUE(tickerMatches("", All_symbols()).empty());
    EXPECT_TRUE(tickerMatches("   ", All_symbols()).empty());
    EXPECT_TRUE(tickerMatches("zzzzqq", All_symbols()).empty());
}

TEST(TickerMatches, StopsAfterMoreThan200PrefixAndNameMatches) {
    std::vector<std::pair<std::string, std::string>> rows;
    for (int i = 0; i < 201; ++i) rows.push_back({"Q" + std::to_string(i), "Row"});
    rows.push_back({"Q", "The exact match, after the stop"});
    const std::vector<TickerMatch> got = tickerMatches("q", directoryOf(rows));
    ASSERT_EQ(got.size(), kMatchListLimit);
    EXPECT_EQ(got.front().ticker, "Q0"); // no exact match: the walk never reached it
    EXPECT_EQ(got.back().ticker, "Q59");

    // One row fewer: the walk reaches the exact match, which leads.
    rows.erase(rows.begin());
    EXPECT_EQ(tickerMatches("q", directoryOf(rows)).front().ticker, "Q");
    // On the real directory a one-letter query stops long before the ticker "A".
    EXPECT_NE(tickerMatches("a", All_symbols()).front().ticker, "A");
}

TEST(TickerMatches, EnterPicksOnlyADirectoryTicker) {
    EXPECT_EQ(submittedTicker("qqq ", All_symbols()), "QQQ");
    EXPECT_EQ(submittedTicker("brk.b", All_symbols()), "BRK.B");
    EXPECT_EQ(submittedTicker("apple", All_symbols()), std::nullopt);
    EXPECT_EQ(submittedTicker("", All_symbols()), std::nullopt);
}

TEST(TickerSearch, ShowsRowsOrALine) {
    TickerSearch search;
    EXPECT_EQ(search.message(), "Type a ticker such as SPY or a name such as Apple");
    EXPECT_EQ(search.matches()->count(), 0);

    search.setQuery(" zzzzqq ");
    EXPECT_EQ(search.message(), "“ZZZZQQ” isn’t a symbol Kestrow knows");
    EXPECT_EQ(search.matches()->count(), 0);

    search.setQuery("qqq");
    EXPECT_EQ(search.message(), "");
    ASSERT_GT(search.matches()->count(), 0);
    EXPECT_EQ(search.matches()->rows().front().key, "QQQ");
    EXPECT_EQ(search.submit("apple"), "");
    EXPECT_EQ(search.submit(" spy"), "SPY");
}

} // namespace
} // namespace kestrow
