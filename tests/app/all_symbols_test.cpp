/*
 * Checks the symbol table both as a whole and by picked rows, then the rules of SymbolDirectory
 * itself on a small list. Picked keys and names are compared exactly, blanks and case included.
 * The crypto test rebuilds the expected tail from assets and quotes, and the key test walks every
 * entry for its form and uniqueness. The tests share only the table returned by All_symbols(), and
 * none changes it, so they can run in any order.
 */
#include "tables/all_symbols.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <regex>
#include <set>

using namespace kestrow;

namespace {

struct KeyCase {
    const char* text;
    bool known;
};

// Lookup does no trimming, case folding or separator swapping: "BRK.B" is a key while "BRK-B" and
// "BRKB" are not, and the empty text is unknown too.
TEST(AllSymbols, KeyTestIsExactAndCaseSensitive) {
    const KeyCase cases[] = {
        {"SPY", true},     {"spy", false},     {" SPY", false},    {"SPY ", false},
        {"", false},       {"BRK.B", true},    {"BRK-B", false},   {"BRKB", false},
        {"BTC/USD", true}, {"BTC-USD", false}, {"BTCUSD", false},  {"btc/usd", false},
        {"CASH", true},    {"UHAL.B", true},   {"AAIC.PRB", true}, {"TLGA.U", true},
    };
    const SymbolDirectory& directory = All_symbols();
    for (const KeyCase& c : cases) {
        EXPECT_EQ(directory.containsKey(c.text), c.known) << '"' << c.text << '"';
        EXPECT_EQ(directory.nameFor(c.text).has_value(), c.known) << '"' << c.text << '"';
    }
}

TEST(AllSymbols, NamesComeBackUnchanged) {
    const std::pair<const char*, const char*> rows[] = {
        {"VGFCQ", "THE VERY GOOD FOOD CO INC Common Shares"},
        {"SPY", "SPDR S&P 500 ETF Trust"},
        {"AAPL", "Apple Inc. Common Stock"},
        {"WIZEY", "WISE PLC American Depositary Receipts - Sponsored (United Kingdom)"},
        {"AKRBY", "AKER BP ASA ADR - Unsponsored (Norway)"},
        {"BRK.B", "BERKSHIRE HATHAWAY Class B"},
        {"TLGA.U", "TLG Acquisition One Corp. Units, each consisting of one share of Class A "
                   "common stock and one-third of one redeemable warrant"},
        {"AAIC.PRB", "Arlington Asset Investment Corp. 7.00% Series B Cumulative Perpetual "
                     "Redeemable Preferred Stock"},
        {"UHAL", "U-Haul Holding Company"},
        {"UHAL.B", "U-Haul Holding Company"},
        {"RH", "RH"},
        {"CASH", "Pathward Financial, Inc. Common Stock"},
        {"ETH/USD", "Ethereum / US Dollar"},
        {"PAXG/USDT", "Pax Gold / USD Tether"},
        // The pair names with odd blanks or no slash.
        {"LTC/BTC", "Litecoin / Bitcoin "},
        {"BTC/USD", "Bitcoin  / US Dollar"},
        {"SHIB/USDT", "Shib USD Tether"},
        {"UNI/BTC", "Uniswap / Bitcoin"},
    };
    for (const auto& [ticker, name] : rows) {
        const auto found = All_symbols().nameFor(ticker);
        // Ends the test on a missing ticker, since *found below needs a value.
        ASSERT_TRUE(found.has_value()) << ticker;
        EXPECT_EQ(*found, name) << ticker;
    }
}

// The pairs are the last rows: the asset table with its quotes, every name "<asset> / <quote>"
// except the eight the provider spells otherwise.
TEST(AllSymbols, CryptoPairsCloseTheTable) {
    // Each asset gives its name and the quotes it is paired with. Pairs not listed, such as
    // BAT/USDT, would fail the comparison if the table had them.
    const std::map<std::string, std::pair<std::string, std::vector<std::string>>> assets = {
        {"AAVE", {"Aave", {"USD", "USDT"}}},
        {"ALGO", {"Algorand", {"USD", "USDT"}}},
        {"AVAX", {"Avalanche", {"USD", "USDT"}}},
        {"BAT", {"Basic Attention Token", {"USD"}}},
        {"BCH", {"Bitcoin Cash", {"BTC", "USD", "USDT"}}},
        {"BTC", {"Bitcoin", {"USD", "USDT"}}},
        {"DAI", {"Dai", {"USD"}}},
        {"DOGE", {"Dogecoin", {"USD", "USDT"}}},
        {"ETH", {"Ethereum", {"BTC", "USD", "USDT"}}},
        {"GRT", {"The Graph", {"USD"}}},
        {"LINK", {"Chainlink", {"BTC", "USD", "USDT"}}},
        {"LTC", {"Litecoin", {"BTC", "USD", "USDT"}}},
        {"MATIC", {"Polygon", {"BTC", "USD"}}},
        {"MKR", {"Maker", {"USD"}}},
        {"NEAR", {"Near", {"USD", "USDT"}}},
        {"PAXG", {"Pax Gold", {"USD", "USDT"}}},
        {"SHIB", {"Shib", {"USDT"}}},
        {"SOL", {"Solana", {"BTC", "USD", "USDT"}}},
        {"SUSHI", {"SushiSwap", {"USD", "USDT"}}},
        {"TRX", {"Tron", {"USD", "USDT"}}},
        {"UNI", {"Uniswap", {"BTC", "USD", "USDT"}}},
        {"USDT", {"USD Tether", {"USD"}}},
        {"WBTC", {"Wrapped Bitcoin", {"USD"}}},
        {"YFI", {"Yearn Finance", {"USD", "USDT"}}},
    };
    const std::map<std::string, std::string> quoteNames = {
        {"USD", "US Dollar"}, {"USDT", "USD Tether"}, {"BTC", "Bitcoin"}};
    // Blanks are part of the expected text: six Bitcoin quotes end in one and BTC/USD has two
    // before the slash, so tidying these strings breaks the match. UNI/BTC is regular and stays
    // out.
    const std::map<std::string, std::string> departures = {
        {"BCH/BTC", "Bitcoin Cash / Bitcoin "}, {"ETH/BTC", "Ethereum / Bitcoin "},
        {"LINK/BTC", "Chainlink / Bitcoin "},   {"LTC/BTC", "Litecoin / Bitcoin "},
        {"MATIC/BTC", "Polygon / Bitcoin "},    {"SOL/BTC", "Solana / Bitcoin "},
        {"BTC/USD", "Bitcoin  / US Dollar"},    {"SHIB/USDT", "Shib USD Tether"},
    };
    std::map<std::string, std::string> expected;
    for (const auto& [asset, info] : assets) {
        for (const std::string& quote : info.second) {
            const std::string pair = asset + "/" + quote;
            const auto odd = departures.find(pair);
            // A departure wins over the built name: AAVE/USD becomes "Aave / US Dollar", while
            // LTC/BTC takes its listed text with the trailing blank.
            expected[pair] =
                odd != departures.end() ? odd->second : info.first + " / " + quoteNames.at(quote);
        }
    }
    // Guards the lists above against a slip, as this count also sets where the tail of the table
    // begins.
    ASSERT_EQ(expected.size(), 47u);

    const std::vector<SymbolEntry>& entries = All_symbols().entries();
    // Keeps the subtraction below from running past the start of the entries.
    ASSERT_GT(entries.size(), expected.size());
    EXPECT_EQ(entries.front().ticker, "VGFCQ");
    EXPECT_EQ(entries[entries.size() - expected.size()].ticker, "WBTC/USD");
    EXPECT_EQ(entries.back().ticker, "PAXG/USDT");

    // Going through a map drops the order of the pairs, and a ticker repeated in the tail would
    // leave fewer than 47 keys and fail.
    std::map<std::string, std::string> pairsAtEnd;
    for (auto it = entries.end() - static_cast<std::ptrdiff_t>(expected.size());
         it != entries.end(); ++it)
        pairsAtEnd[it->ticker] = it->name;
    EXPECT_EQ(pairsAtEnd, expected);
    // The first key with a slash must sit exactly 47 from the end, so no pair can hide among the
    // rows before the tail.
    const auto firstPair = std::ranges::find_if(
        entries, [](const SymbolEntry& e) { return e.ticker.find('/') != std::string::npos; });
    EXPECT_EQ(entries.end() - firstPair, static_cast<std::ptrdiff_t>(expected.size()));
}

// Every key has one of the three forms and no two keys differ only in letter case.
TEST(AllSymbols, KeysHaveTheirFormsAndAreUniqueIgnoringCase) {
    const std::regex plain("[A-Z]{1,5}");
    // regex_match needs the whole key to fit: BRK.B is a stem of three letters and B, AAIC.PRB a
    // stem of four and PR with one more letter.
    const std::regex dotted("[A-Z]{1,4}\\.(U|A|B|C|V|RT|PR[A-Z]?)");
    const std::regex pair("[A-Z]{2,5}/(USD|USDT|BTC)");
    std::set<std::string> folded;
    for (const SymbolEntry& entry : All_symbols().entries()) {
        const bool formed = std::regex_match(entry.ticker, plain) ||
                            std::regex_match(entry.ticker, dotted) ||
                            std::regex_match(entry.ticker, pair);
        EXPECT_TRUE(formed) << '"' << entry.ticker << '"';
        EXPECT_FALSE(entry.name.empty()) << entry.ticker;
        std::string upper = entry.ticker;
        // toupper is undefined for negative values other than EOF, so the characters go in as
        // unsigned char.
        std::ranges::transform(upper, upper.begin(),
                               [](unsigned char c) { return std::toupper(c); });
        EXPECT_TRUE(folded.insert(upper).second) << "repeated: " << entry.ticker;
    }
    const std::unordered_set<std::string> keys = All_symbols().keySet();
    EXPECT_EQ(keys.size(), All_symbols().size());
    EXPECT_TRUE(keys.contains("SPY"));
    EXPECT_TRUE(keys.contains("PAXG/USDT"));
}

// The list is read in pairs of ticker and name. The second AAA replaces "first" with "last" but
// stays at index 0, BBB keeps its blanks at 1, and aaa is a key of its own at 2.
TEST(SymbolDirectory, RepeatedTickerKeepsFirstPlaceAndLastName) {
    const SymbolDirectory directory(
        {"AAA", "first", "BBB", " padded  ", "AAA", "last", "aaa", "lower", "CCC"});
    ASSERT_EQ(directory.size(), 3u);
    EXPECT_EQ(directory.entries()[0].ticker, "AAA");
    EXPECT_EQ(directory.entries()[0].name, "last");
    EXPECT_EQ(directory.entries()[1].name, " padded  ");
    EXPECT_EQ(directory.entries()[2].ticker, "aaa");
    EXPECT_EQ(directory.nameFor("AAA"), "last");
    // A lone ticker at the end has no name and no row.
    EXPECT_FALSE(directory.containsKey("CCC"));
    EXPECT_EQ(directory.keySet(), (std::unordered_set<std::string>{"AAA", "BBB", "aaa"}));
}

} // namespace
