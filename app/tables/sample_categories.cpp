/*
 * Holds the built-in samples as compile-time tables: one list of file names per category, and a
 * table of ten entries that ties each list to its title, description and icon. Callers either walk
 * the whole table for display or pass in a path, which is cut to its file name and searched for in
 * the lists in table order. Everything handed out refers to this constant data, so the results
 * stay valid for the whole program and nobody frees them.
 */
#include "tables/sample_categories.h"

#include <algorithm>

namespace kestrow {

namespace {

// The array sizes come from the initialisers, and the spans in kCategories take them over, so a
// name can be added or removed here without a count to update.
constexpr std::string_view kClassic[] = {
    "the6040.json",       "theNew6040.json",       "theKeystone.json", "theTidewell.json",
    "theLumenfield.json", "just SPY and QQQ.json", "spy_minimum.json", "opus14.json",
};
constexpr std::string_view kSteady[] = {
    "qqq_gold_staples.json",      "all_weather_momentum.json", "umbrella_trend.json",
    "bank_and_insurance.json",    "spy_avoid_crashes.json",    "stock_market_basic.json",
    "double_crossed_spy.json",    "bond_baller.json",          "bonds_bonds_bonds.json",
    "sp500_and_commodities.json", "wrenfield_bonds.json",      "nasdaq_stocks_and_bonds.json",
};
constexpr std::string_view kHedges[] = {
    "inflationHedge.json",  "SpiralHedge.json", "get_real.json",          "dynamicIncome.json",
    "gold_and_dollar.json", "notboring.json",   "safetyInSinStocks.json", "vol_hedge.json",
    "beta_hedge.json",      "jepi_jedi.json",   "monthly_dividends.json", "thrifty.json",
};
constexpr std::string_view kMomentum[] = {
    "assetswitchinmg.json",        "stocks_or_bonds.json",
    "bigtechmomentum.json",        "commodity_momentum.json",
    "semiconductor_rotation.json", "smarter_oil.json",
    "coke vs pepsi.json",          "new_funcs.json",
};
// Spaces and "&" are part of a name: the lookup compares whole strings, so "buy the dips SPY &
// QQQ.json" is found only when spelled exactly like this.
constexpr std::string_view kDips[] = {
    "rsi_dip_buyer.json", "buy_the_dip_basdaq.json",         "buy the dips SPY & QQQ.json",
    "justSPY.json",       "chained_calm_signals.json",       "better_buy_the_dips.json",
    "walk_of_shame.json", "qqq_one_day_mean_reversion.json",
};
constexpr std::string_view kTqqq[] = {
    "tqqq_for_the_long_term.json",
    "trend_with_3x_momentum.json",
    "upro_for_the_long_term.json",
    "tqqq_ftlt_graded.json",
    "tqqq_or_not.json",
    "ma200_3x_leverage.json",
    "boring_tqqq_trends.json",
    "sp500_with_leverage.json",
    "bull_market_layer.json",
    "tina.json",
    "qld_golden_standard.json",
    "ma200_fund_surfing.json",
    "beast_mode.json",
};
constexpr std::string_view kVolatility[] = {
    "vol_check.json",       "single_pops.json", "safe_dips_and_rips.json",
    "double_pop_bots.json", "vixn.json",        "gain_train.json",
};
constexpr std::string_view kPickers[] = {
    "simple_sort.json",  "nasdaq_stock_picker.json", "ashgrove_portfolio.json",
    "nvda_and_lly.json", "in_the_market.json",
};
constexpr std::string_view kMacro[] = {
    "rising_rates_vol_switch.json",
    "emerging_markets.json",
    "qld_dollar_utilities.json",
    "canary_leverage.json",
};
constexpr std::string_view kLeveraged[] = {
    "stonecrest2.json",           "stonecrest.json",
    "leveragedSP500.json",        "holy_grail.json",
    "leveraged_all_weather.json", "soxl_growth.json",
    "maple_chips.json",           "basic_portfolio.json",
    "holy_grail_simplified.json", "bond_signal_tqqq_or_not.json",
    "bond_signal_wam.json",       "tqqq_lsm_mashup.json",
};

// The size of ten is also part of sampleCategories()'s return type, so a new category means
// changing it in the header too. An eleventh entry would not compile, but a removed one would
// leave an empty category at the end without any error. The lists have to stand above this table
// because each entry's span points straight into one of them.
constexpr std::array<SampleCategory, 10> kCategories = {{
    {"Classic portfolios",
     "Set-and-forget mixes of stocks and bonds, rebalanced now and then.",
     {"account_balance", IconStyle::Outlined},
     kClassic},
    {"Steady & defensive",
     "Lower-risk community strategies that try to keep drawdowns small.",
     {"savings", IconStyle::Outlined},
     kSteady},
    {"Hedges & income",
     "Built to hold up when inflation, rates or the market turn against you.",
     {"shield", IconStyle::Outlined},
     kHedges},
    {"Momentum & rotation",
     "Hold whatever has been doing best lately, and switch when that changes.",
     {"trending_up", IconStyle::Filled},
     kMomentum},
    {"Dip buying",
     "Wait in cash or a safe fund, then buy the bounce after a drop.",
     {"south_east", IconStyle::Filled},
     kDips},
    {"TQQQ for the long term",
     "Variations on the community's best-known pattern: 3x Nasdaq above the 200-day average, "
     "with exits.",
     {"all_inclusive", IconStyle::Filled},
     kTqqq},
    {"Volatility signals",
     "Read the VIX, volatility funds and overbought markets to decide when to hedge.",
     {"ssid_chart", IconStyle::Filled},
     kVolatility},
    {"Stock pickers",
     "Choose individual stocks by strength instead of holding an index fund.",
     {"manage_search", IconStyle::Filled},
     kPickers},
    {"Sector & macro",
     "Decisions driven by rates, the dollar, commodities or a single region.",
     {"public", IconStyle::Filled},
     kMacro},
    {"Leveraged",
     "Community favourites built on 3x funds. Big returns in backtests, and deep drawdowns.",
     {"bolt", IconStyle::Outlined},
     kLeveraged},
}};

} // namespace

// Hands out the table itself, not a copy. Pointers from sampleCategoryFor lead into this same
// array, so subtracting data() gives a category's position: for "tina.json" that is 5.
const std::array<SampleCategory, 10>& sampleCategories() {
    return kCategories;
}

// The result is a view into the caller's text and must not outlive it. Both separators are handled
// on every platform, mixed ones included: "C:\strats\mine/tina.json" becomes "mine/tina.json"
// after the first cut and "tina.json" after the second.
std::string_view sampleFileName(std::string_view path) {
    if (const auto backslash = path.rfind('\\'); backslash != std::string_view::npos)
        path.remove_prefix(backslash + 1);
    if (const auto slash = path.rfind('/'); slash != std::string_view::npos)
        path.remove_prefix(slash + 1);
    return path;
}

// A path ending in a separator gives an empty name, which no list holds, so it ends in nullptr
// like an unknown file.
const SampleCategory* sampleCategoryFor(std::string_view path) {
    const std::string_view name = sampleFileName(path);
    // Bound by reference because the address is returned: a copy would be gone once the loop ends.
    for (const SampleCategory& category : kCategories) {
        // The first match wins, so a name entered in two lists would count for the earlier
        // category only.
        if (std::ranges::find(category.files, name) != category.files.end()) return &category;
    }
    return nullptr;
}

} // namespace kestrow
