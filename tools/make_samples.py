#!/usr/bin/env python3
"""Writes the built-in sample strategies to resources/strat_files/.

Each sample is a strategy tree in the node shapes the studio's editors create (same keys, same
key order, numbers typed as text), written with a four-space indent exactly as the engine's
indented encoder writes it, so a sample opened and saved unchanged keeps its bytes.

Only tickers with real daily bars in the shared price folder are used, so every sample can be
back-tested here. Asset names come from the listed-securities files the ticker directory is
made from.

    tools/make_samples.py [--symbols DIR] [--prices DIR] [--out DIR]
"""

import argparse
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SHARED = os.path.join(os.path.dirname(ROOT), "shared", "data")

# The directory spells these rows its own way; every other name is the listing's text.
NAME_OVERRIDES = {
    "SPY": "SPDR S&P 500 ETF Trust",
    "BRK.B": "BERKSHIRE HATHAWAY Class B",
}

_names = {}
_used = set()


def load_names(symbols_dir):
    """Ticker -> display name: nasdaqlisted first, then otherlisted, first row wins."""
    for file_name, nasdaq in (("nasdaqlisted.txt", True), ("otherlisted.txt", False)):
        with open(os.path.join(symbols_dir, file_name), encoding="utf-8", errors="replace") as f:
            lines = f.read().split("\n")
        header = lines[0].split("|")
        test_col = header.index("Test Issue")
        for line in lines[1:]:
            cols = line.rstrip("\r").split("|")
            if len(cols) <= test_col or cols[test_col] == "Y":
                continue
            ticker, name = cols[0], cols[1]
            if nasdaq:
                name = name.replace(" - ", " ", 1)
            _names.setdefault(ticker, name)
    _names.update(NAME_OVERRIDES)


# ---- node builders, in the key order of the studio's creators ----


def asset(ticker):
    _used.add(ticker)
    return {"step": "asset", "ticker": ticker, "name": _names[ticker]}


def group(name, *kids):
    return {"step": "group", "name": name, "children": list(kids)}


def equal(*kids):
    assert len(kids) > 1, "a one-child weighting block would be a pass-through"
    return {"step": "wt-cash-equal", "children": list(kids)}


def specified(*pairs):
    """pairs of (percentage text, node); the weight goes last, as the node editor adds it."""
    assert len(pairs) > 1
    assert abs(sum(float(p) for p, _ in pairs) - 100) < 1e-9, pairs
    kids = []
    for num, node in pairs:
        assert isinstance(num, str)
        node = dict(node)
        node["weight"] = {"num": num, "den": 100}
        kids.append(node)
    return {"step": "wt-cash-specified", "children": kids}


def invvol(window, *kids):
    assert len(kids) > 1 and all(k["step"] == "asset" for k in kids)
    return {"step": "wt-inverse-vol", "window-days": window, "children": list(kids)}


def top(n, fn, window, *kids, select="top"):
    assert all(k["step"] == "asset" for k in kids) and 0 < int(n) < len(kids)
    return {
        "step": "filter",
        "select?": True,
        "select-fn": select,
        "select-n": n,
        "sort-by?": True,
        "sort-by-fn": fn,
        "sort-by-window-days": window,
        "children": list(kids),
    }


def bottom(n, fn, window, *kids):
    return top(n, fn, window, *kids, select="bottom")


def fixed(fn, ticker, window, comparator, value):
    """A condition against a fixed number (a simple condition)."""
    _used.add(ticker)
    return {
        "rhs-fixed-value?": True,
        "lhs-fn": fn,
        "lhs-window-days": window,
        "lhs-val": ticker,
        "comparator": comparator,
        "rhs-val": value,
    }


def versus(lfn, lticker, lwindow, comparator, rfn, rticker, rwindow):
    """A condition between two indicators (a complex condition)."""
    _used.update((lticker, rticker))
    return {
        "lhs-window-days": lwindow,
        "lhs-fn": lfn,
        "lhs-val": lticker,
        "comparator": comparator,
        "rhs-fixed-value?": False,
        "rhs-window-days": rwindow,
        "rhs-fn": rfn,
        "rhs-val": rticker,
    }


def if_(condition, then, otherwise):
    then_branch = {"step": "if-child", "is-else-condition?": False}
    then_branch.update(condition)
    then_branch["children"] = list(then)
    else_branch = {"step": "if-child", "is-else-condition?": True, "children": list(otherwise)}
    return {"step": "if", "children": [then_branch, else_branch]}


# Shorthands for the conditions the samples use most.
def above_ma(ticker, window="200"):
    return versus("current-price", ticker, "1", "gt", "moving-average-price", ticker, window)


def below_ma(ticker, window):
    return versus("current-price", ticker, "1", "lt", "moving-average-price", ticker, window)


def ma_cross(ticker, fast, slow):
    return versus("moving-average-price", ticker, fast, "gt", "moving-average-price", ticker, slow)


def rsi(ticker, window, comparator, value):
    return fixed("relative-strength-index", ticker, window, comparator, value)


def ret(ticker, window, comparator, value):
    return fixed("cumulative-return", ticker, window, comparator, value)


def beats(a, b, window):
    return versus("cumulative-return", a, window, "gt", "cumulative-return", b, window)


def root(name, description, *kids):
    assert description.endswith(".") and description.count(". ") == 0, description
    return {
        "id": "mFye1tuBkZZt3sf9T3br",
        "step": "root",
        "name": name,
        "description": description,
        "rebalance": "none",
        "rebalance-corridor-width": 0.1,
        "children": list(kids),
    }


A = asset
BIG_TECH = ("AAPL", "MSFT", "NVDA", "AMZN", "GOOGL", "META", "TSLA")
STOCKS = BIG_TECH + ("LLY", "KO", "PEP", "AMD", "XOM", "JPM", "BRK.B")


def samples():
    s = {}

    # ---- Classic portfolios ----
    s["the6040.json"] = root(
        "The 60/40",
        "Sixty percent in the whole US stock market and forty percent in investment-grade bonds.",
        specified(("60", A("VTI")), ("40", A("BND"))))
    s["theNew6040.json"] = root(
        "The New 60/40",
        "The classic mix with part of the bond sleeve moved into inflation-linked bonds and gold.",
        specified(("60", A("SPY")), ("15", A("IEF")), ("10", A("TIP")), ("15", A("GLD"))))
    s["theKeystone.json"] = root(
        "The Keystone",
        "Four equal quarters in stocks, long bonds, gold and short-term Treasuries for every "
        "kind of economy.",
        equal(A("VTI"), A("TLT"), A("GLD"), A("SHV")))
    s["theTidewell.json"] = root(
        "The Tidewell",
        "A bond-heavy all-season mix that leans on long Treasuries, with a little gold and "
        "commodities.",
        specified(("30", A("VTI")), ("40", A("TLT")), ("15", A("IEF")), ("7.5", A("GLD")),
                  ("7.5", A("DBC"))))
    s["theLumenfield.json"] = root(
        "The Lumenfield",
        "A three-fund portfolio of US stocks, international stocks and the total bond market.",
        specified(("50", A("VTI")), ("30", A("VXUS")), ("20", A("BND"))))
    s["just SPY and QQQ.json"] = root(
        "Just SPY and QQQ",
        "Half in the S&P 500 and half in the Nasdaq 100, nothing else.",
        equal(A("SPY"), A("QQQ")))
    s["spy_minimum.json"] = root(
        "SPY Minimum",
        "The least you can do: hold the S&P 500 and never trade.",
        A("SPY"))
    s["opus14.json"] = root(
        "Opus 14",
        "Fourteen funds across stocks, bonds, real estate and commodities in equal parts.",
        equal(*map(A, ("SPY", "QQQ", "VXUS", "EFA", "EEM", "VNQ", "TLT", "IEF", "TIP", "LQD",
                       "HYG", "GLD", "DBC", "SCHD"))))

    # ---- Steady & defensive ----
    s["qqq_gold_staples.json"] = root(
        "QQQ, Gold and Staples",
        "Tech growth balanced by gold and consumer staples, each sized by how calm it has been.",
        invvol("60", A("QQQ"), A("GLD"), A("XLP")))
    s["all_weather_momentum.json"] = root(
        "All-Weather Momentum",
        "Keeps the three strongest of six all-weather funds over the last six months.",
        top("3", "cumulative-return", "126",
            *map(A, ("SPY", "EFA", "TLT", "IEF", "GLD", "DBC"))))
    s["umbrella_trend.json"] = root(
        "Umbrella Trend",
        "Holds stocks while the S&P 500 is above its 200-day average and opens the umbrella of "
        "bonds and gold when it is not.",
        if_(above_ma("SPY"), [equal(A("SPY"), A("QQQ"))], [equal(A("IEF"), A("GLD"))]))
    s["bank_and_insurance.json"] = root(
        "Banks and Insurance",
        "Owns big banks and insurers while financials trend up and falls back to Berkshire and "
        "short Treasuries when they do not.",
        if_(ma_cross("XLF", "50", "200"),
            [equal(A("JPM"), A("BRK.B"), A("XLF"))],
            [equal(A("BRK.B"), A("SHY"))]))
    s["spy_avoid_crashes.json"] = root(
        "SPY, Avoid Crashes",
        "Holds the S&P 500 and waits in T-bills whenever it has fallen 10% from a peak within "
        "the last 60 days.",
        if_(fixed("max-drawdown", "SPY", "60", "lt", "10"), [A("SPY")], [A("BIL")]))
    s["stock_market_basic.json"] = root(
        "Stock Market Basic",
        "The whole stock market while its last three months are positive, short Treasuries "
        "otherwise.",
        if_(ret("VTI", "63", "gt", "0"), [A("VTI")], [A("SHY")]))
    s["double_crossed_spy.json"] = root(
        "Double-Crossed SPY",
        "Two moving-average crossovers decide between all stocks, half stocks and all bonds.",
        if_(ma_cross("SPY", "50", "200"),
            [if_(versus("exponential-moving-average-price", "SPY", "10", "gt",
                        "exponential-moving-average-price", "SPY", "30"),
                 [A("SPY")], [equal(A("SPY"), A("IEF"))])],
            [A("IEF")]))
    s["bond_baller.json"] = root(
        "Bond Baller",
        "Rotates into the two bond funds with the best three-month return.",
        top("2", "cumulative-return", "63", *map(A, ("TLT", "IEF", "SHY", "LQD", "TIP", "AGG"))))
    s["bonds_bonds_bonds.json"] = root(
        "Bonds, Bonds, Bonds",
        "Six bond funds from short Treasuries to corporates in equal parts.",
        equal(*map(A, ("AGG", "BND", "IEF", "SHY", "TIP", "LQD"))))
    s["sp500_and_commodities.json"] = root(
        "S&P 500 and Commodities",
        "Seventy percent in the S&P 500, the rest in commodities while they rise and in bonds "
        "while they fall.",
        specified(("70", A("SPY")),
                  ("30", if_(ret("DBC", "120", "gt", "0"), [A("DBC")], [A("IEF")]))))
    s["wrenfield_bonds.json"] = root(
        "Wrenfield Bonds",
        "A Treasury ladder from one to twenty years plus TIPS, weighted towards the calmer rungs.",
        invvol("60", A("SHY"), A("IEF"), A("TLT"), A("TIP")))
    s["nasdaq_stocks_and_bonds.json"] = root(
        "Nasdaq Stocks and Bonds",
        "A growth twist on the balanced fund: the Nasdaq 100 with intermediate Treasuries.",
        specified(("55", A("QQQ")), ("45", A("IEF"))))

    # ---- Hedges & income ----
    s["inflationHedge.json"] = root(
        "Inflation Hedge",
        "Switches into gold, commodities, energy and TIPS when inflation-linked bonds beat "
        "ordinary Treasuries.",
        if_(beats("TIP", "IEF", "60"),
            [equal(A("GLD"), A("DBC"), A("XLE"), A("TIP"))],
            [equal(A("SPY"), A("IEF"))]))
    s["SpiralHedge.json"] = root(
        "Spiral Hedge",
        "Holds the S&P 500 in an uptrend and the best-performing hedge when the trend breaks.",
        if_(above_ma("SPY"),
            [A("SPY")],
            [top("1", "cumulative-return", "20", A("TLT"), A("GLD"), A("UUP"), A("SHY"))]))
    s["get_real.json"] = root(
        "Get Real",
        "Real assets only: real estate, gold, commodities, TIPS and energy in equal parts.",
        equal(A("VNQ"), A("GLD"), A("DBC"), A("TIP"), A("XLE")))
    s["dynamicIncome.json"] = root(
        "Dynamic Income",
        "Holds the two income funds with the best six-month return.",
        top("2", "cumulative-return", "120", *map(A, ("HYG", "LQD", "SCHD", "VNQ", "XLU", "TLT"))))
    s["gold_and_dollar.json"] = root(
        "Gold and the Dollar",
        "Sixty percent stocks and a hedge in whichever of gold and the dollar has been stronger.",
        specified(("60", A("SPY")),
                  ("40", if_(beats("GLD", "UUP", "60"), [A("GLD")], [A("UUP")]))))
    s["notboring.json"] = root(
        "Not Boring",
        "Tech, energy, gold and long bonds, sized by inverse volatility so no one of them "
        "dominates.",
        invvol("30", A("QQQ"), A("XLE"), A("GLD"), A("TLT")))
    s["safetyInSinStocks.json"] = root(
        "Safety in Sin Stocks",
        "Sugary drinks and snacks beside staples and health care: the small vices people keep "
        "buying in any market.",
        equal(A("KO"), A("PEP"), A("XLP"), A("XLV")))
    s["vol_hedge.json"] = root(
        "Volatility Hedge",
        "Leaves stocks for long bonds and gold while volatility futures trend up.",
        if_(ma_cross("VIXY", "5", "20"), [equal(A("TLT"), A("GLD"))], [A("SPY")]))
    s["beta_hedge.json"] = root(
        "Beta Hedge",
        "Mostly stocks in an uptrend and a short S&P 500 position with T-bills in a downtrend.",
        if_(above_ma("SPY"),
            [specified(("80", A("SPY")), ("20", A("IEF")))],
            [equal(A("SH"), A("SHY"))]))
    s["jepi_jedi.json"] = root(
        "JEPI Jedi",
        "Covered-call income from JEPI next to dividend growers and the Nasdaq 100.",
        equal(A("JEPI"), A("SCHD"), A("QQQ")))
    s["monthly_dividends.json"] = root(
        "Monthly Dividends",
        "Funds that pay every month: high-yield and corporate bonds, the bond market and REITs, "
        "with dividend stocks.",
        specified(("30", A("HYG")), ("20", A("LQD")), ("20", A("AGG")), ("15", A("SCHD")),
                  ("15", A("VNQ"))))
    s["thrifty.json"] = root(
        "Thrifty",
        "Mostly short Treasuries and T-bills, with a dividend-stock sleeve for growth.",
        specified(("40", A("SHV")), ("30", A("BIL")), ("30", A("SCHD"))))

    # ---- Momentum & rotation ----
    s["assetswitchinmg.json"] = root(
        "Asset Switching",
        "Holds the single asset class with the best return over the last ninety days.",
        top("1", "cumulative-return", "90", *map(A, ("SPY", "EFA", "EEM", "TLT", "GLD", "DBC"))))
    s["stocks_or_bonds.json"] = root(
        "Stocks or Bonds",
        "Whichever of the S&P 500 and long Treasuries did better over the last three months.",
        if_(beats("SPY", "TLT", "60"), [A("SPY")], [A("TLT")]))
    s["bigtechmomentum.json"] = root(
        "Big Tech Momentum",
        "The three big-tech stocks with the best return over the last three months.",
        top("3", "cumulative-return", "60", *map(A, BIG_TECH)))
    s["commodity_momentum.json"] = root(
        "Commodity Momentum",
        "The two strongest commodity funds while commodities trend up, short Treasuries "
        "otherwise.",
        if_(ma_cross("DBC", "50", "200"),
            [top("2", "cumulative-return", "60", *map(A, ("GLD", "SLV", "USO", "DBC", "XLE")))],
            [A("SHY")]))
    s["semiconductor_rotation.json"] = root(
        "Semiconductor Rotation",
        "Rides the strongest chip name or fund while tech is in an uptrend, bonds when it is not.",
        if_(above_ma("XLK"),
            [top("1", "cumulative-return", "20", A("NVDA"), A("AMD"), A("SOXL"), A("XLK"))],
            [A("IEF")]))
    s["smarter_oil.json"] = root(
        "Smarter Oil",
        "Owns energy while oil's short average is above its long one and utilities with bonds "
        "otherwise.",
        if_(ma_cross("USO", "20", "100"),
            [equal(A("XLE"), A("XOM"))],
            [equal(A("XLU"), A("SHY"))]))
    s["coke vs pepsi.json"] = root(
        "Coke vs Pepsi",
        "Holds whichever of the two soft-drink giants has the better month.",
        top("1", "cumulative-return", "21", A("KO"), A("PEP")))
    s["new_funcs.json"] = root(
        "New Functions",
        "A tour of the newer indicators: an EMA crossover picks leveraged growth by average "
        "daily return or the calmest safe fund.",
        if_(versus("exponential-moving-average-price", "QQQ", "12", "gt",
                   "exponential-moving-average-price", "QQQ", "26"),
            [top("1", "moving-average-return", "10", A("TQQQ"), A("SOXL"), A("TECL"))],
            [bottom("1", "standard-deviation-return", "20", A("TLT"), A("GLD"), A("SHY"))]))

    # ---- Dip buying ----
    s["rsi_dip_buyer.json"] = root(
        "RSI Dip Buyer",
        "Waits in intermediate Treasuries and buys 2x S&P 500 when the market is oversold.",
        if_(rsi("SPY", "14", "lt", "35"), [A("SSO")], [A("IEF")]))
    s["buy_the_dip_basdaq.json"] = root(
        "Buy the Dip Basdaq",
        "Buys 2x Nasdaq after the Nasdaq 100 falls 5% in a week and waits in short Treasuries "
        "otherwise.",
        if_(ret("QQQ", "5", "lt", "-5"), [A("QLD")], [A("SHY")]))
    s["buy the dips SPY & QQQ.json"] = root(
        "Buy the Dips SPY & QQQ",
        "Buys the S&P 500 or the Nasdaq 100 after a 3% weekly drop and parks in short "
        "Treasuries between dips.",
        if_(ret("SPY", "5", "lt", "-3"),
            [A("SPY")],
            [if_(ret("QQQ", "5", "lt", "-3"), [A("QQQ")], [A("SHV")])]))
    s["justSPY.json"] = root(
        "Just SPY",
        "Only the S&P 500 or cash: steps aside when it is overbought and buys back once it "
        "cools off.",
        if_(rsi("SPY", "10", "gt", "80"), [], [A("SPY")]))
    s["chained_calm_signals.json"] = root(
        "Chained Calm Signals",
        "Checks that volatility is calm, then buys 3x S&P 500 on oversold dips and the S&P 500 "
        "in an uptrend.",
        if_(rsi("VIXY", "10", "lt", "70"),
            [if_(rsi("SPY", "10", "lt", "30"),
                 [A("UPRO")],
                 [if_(above_ma("SPY"), [A("SPY")], [A("BIL")])])],
            [A("SHY")]))
    s["better_buy_the_dips.json"] = root(
        "Better Buy the Dips",
        "Scales into the dip: 2x S&P 500 when the market is oversold, 3x when it is deeply "
        "oversold, and Treasuries while it waits.",
        if_(rsi("SPY", "14", "lt", "30"),
            [A("UPRO")],
            [if_(rsi("SPY", "14", "lt", "38"), [A("SSO")], [A("IEF")])]))
    s["walk_of_shame.json"] = root(
        "Walk of Shame",
        "Buys the two big-tech stocks that fell hardest over the last two weeks.",
        bottom("2", "cumulative-return", "10", *map(A, BIG_TECH)))
    s["qqq_one_day_mean_reversion.json"] = root(
        "QQQ One-Day Mean Reversion",
        "Holds 3x Nasdaq for a day after the Nasdaq 100 drops 1.5% and short Treasuries the "
        "rest of the time.",
        if_(ret("QQQ", "1", "lt", "-1.5"), [A("TQQQ")], [A("SHY")]))

    # ---- TQQQ for the long term ----
    s["tqqq_for_the_long_term.json"] = root(
        "TQQQ For The Long Term",
        "3x Nasdaq above the S&P 500's 200-day average with an overbought exit, and oversold "
        "bounces or a short Nasdaq position below it.",
        if_(above_ma("SPY"),
            [if_(rsi("TQQQ", "10", "gt", "79"), [A("BIL")], [A("TQQQ")])],
            [if_(rsi("TQQQ", "10", "lt", "31"),
                 [A("TQQQ")],
                 [if_(below_ma("QQQ", "20"), [A("PSQ")], [A("QQQ")])])]))
    s["trend_with_3x_momentum.json"] = root(
        "Trend with 3x Momentum",
        "In an S&P 500 uptrend it holds the 3x fund with the best month, otherwise bonds.",
        if_(above_ma("SPY"),
            [top("1", "cumulative-return", "20", A("TQQQ"), A("UPRO"), A("SOXL"), A("TECL"))],
            [A("IEF")]))
    s["upro_for_the_long_term.json"] = root(
        "UPRO For The Long Term",
        "3x S&P 500 above its 200-day average with an overbought exit, and oversold bounces or "
        "a short position below it.",
        if_(above_ma("SPY"),
            [if_(rsi("UPRO", "10", "gt", "79"), [A("BIL")], [A("UPRO")])],
            [if_(rsi("UPRO", "10", "lt", "31"),
                 [A("UPRO")],
                 [if_(below_ma("SPY", "20"), [A("SH")], [A("SPY")])])]))
    s["tqqq_ftlt_graded.json"] = root(
        "TQQQ FTLT Graded",
        "The further the Nasdaq 100 is above its averages, the more leverage it takes, down to "
        "T-bills below the 200-day line.",
        if_(above_ma("QQQ"),
            [if_(above_ma("QQQ", "50"), [A("TQQQ")], [A("QLD")])],
            [if_(rsi("QQQ", "10", "lt", "30"), [A("QLD")], [A("BIL")])]))
    s["tqqq_or_not.json"] = root(
        "TQQQ or Not",
        "3x Nasdaq while the Nasdaq 100 is above its 200-day average, T-bills otherwise.",
        if_(above_ma("QQQ"), [A("TQQQ")], [A("BIL")]))
    s["ma200_3x_leverage.json"] = root(
        "MA200 3x Leverage",
        "Splits between 3x Nasdaq and 3x S&P 500 above the S&P 500's 200-day average, bonds and "
        "gold below it.",
        if_(above_ma("SPY"),
            [specified(("50", A("TQQQ")), ("50", A("UPRO")))],
            [equal(A("IEF"), A("GLD"))]))
    s["boring_tqqq_trends.json"] = root(
        "Boring TQQQ Trends",
        "A third in 3x Nasdaq and the rest in the Nasdaq 100 while the 50-day EMA is above the "
        "200-day average.",
        if_(versus("exponential-moving-average-price", "QQQ", "50", "gt",
                   "moving-average-price", "QQQ", "200"),
            [specified(("33", A("TQQQ")), ("67", A("QQQ")))],
            [A("SHY")]))
    s["sp500_with_leverage.json"] = root(
        "S&P 500 with Leverage",
        "2x S&P 500 in an uptrend, the S&P 500 itself on oversold days of a downtrend and bonds "
        "otherwise.",
        if_(above_ma("SPY"),
            [A("SSO")],
            [if_(rsi("SPY", "10", "lt", "30"), [A("SPY")], [A("IEF")])]))
    s["bull_market_layer.json"] = root(
        "Bull Market Layer",
        "Half in the Nasdaq 100 always, and a second layer of 3x Nasdaq that only runs above "
        "the 200-day average.",
        specified(("50", A("QQQ")),
                  ("50", if_(above_ma("QQQ"), [A("TQQQ")], [A("SHY")]))))
    s["tina.json"] = root(
        "TINA",
        "There is no alternative to 3x Nasdaq in an uptrend unless long bonds are doing better.",
        if_(above_ma("SPY"),
            [if_(beats("TLT", "QQQ", "60"), [A("TLT")], [A("TQQQ")])],
            [if_(rsi("TQQQ", "10", "lt", "30"), [A("TQQQ")], [A("SHY")])]))
    s["qld_golden_standard.json"] = root(
        "QLD Golden Standard",
        "2x Nasdaq with a gold anchor above the 200-day average, gold and short Treasuries "
        "below it.",
        if_(above_ma("QQQ"),
            [specified(("70", A("QLD")), ("30", A("GLD")))],
            [equal(A("GLD"), A("SHY"))]))
    s["ma200_fund_surfing.json"] = root(
        "MA200 Fund Surfing",
        "Surfs the strongest 3x fund above the Nasdaq's 200-day average and the strongest safe "
        "fund below it.",
        if_(above_ma("QQQ"),
            [top("1", "cumulative-return", "10", A("TQQQ"), A("TECL"), A("SOXL"), A("UPRO"))],
            [top("1", "cumulative-return", "10", A("TLT"), A("GLD"), A("SHY"), A("UUP"))]))
    s["beast_mode.json"] = root(
        "Beast Mode",
        "3x Nasdaq and 3x semiconductors in an uptrend unless overbought, oversold chip bounces "
        "in a downtrend.",
        if_(above_ma("QQQ"),
            [if_(rsi("TQQQ", "10", "gt", "80"), [A("SHY")], [equal(A("SOXL"), A("TQQQ"))])],
            [if_(rsi("SOXL", "10", "lt", "25"), [A("SOXL")], [A("BIL")])]))

    # ---- Volatility signals ----
    s["vol_check.json"] = root(
        "Vol Check",
        "Holds stocks unless volatility futures jumped more than 20% in two weeks.",
        if_(ret("VIXY", "10", "gt", "20"),
            [equal(A("TLT"), A("GLD"))],
            [equal(A("SPY"), A("QQQ"))]))
    s["single_pops.json"] = root(
        "Single Pops",
        "Steps into T-bills on a single overbought pop of the S&P 500 and rides 3x S&P 500 in "
        "an uptrend.",
        if_(rsi("SPY", "10", "gt", "80"),
            [A("BIL")],
            [if_(above_ma("SPY"), [A("UPRO")], [A("IEF")])]))
    s["safe_dips_and_rips.json"] = root(
        "Safe Dips and Rips",
        "Sells the Nasdaq's overbought rips, buys its oversold dips with 3x and holds the Nasdaq "
        "100 in between.",
        if_(rsi("QQQ", "10", "gt", "79"),
            [A("SHY")],
            [if_(rsi("QQQ", "10", "lt", "31"), [A("TQQQ")], [A("QQQ")])]))
    s["double_pop_bots.json"] = root(
        "Double Pop Bots",
        "Two overbought checks on the S&P 500 and the Nasdaq guard a 3x Nasdaq position.",
        if_(rsi("SPY", "10", "gt", "80"),
            [A("BIL")],
            [if_(rsi("QQQ", "10", "gt", "79"),
                 [A("BIL")],
                 [if_(above_ma("QQQ"), [A("TQQQ")], [A("IEF")])])]))
    s["vixn.json"] = root(
        "VIXN",
        "Collects the volatility premium with a short-volatility sleeve while volatility "
        "futures stay below their 10-day average.",
        if_(versus("current-price", "VIXY", "1", "gt", "moving-average-price", "VIXY", "10"),
            [equal(A("SHY"), A("GLD"))],
            [specified(("80", A("SPY")), ("20", A("SVXY")))]))
    s["gain_train.json"] = root(
        "Gain Train",
        "Rides 3x S&P 500 while daily swings stay under 1.2% and slows to the S&P 500 or bonds "
        "when they grow.",
        if_(fixed("standard-deviation-return", "SPY", "20", "lt", "1.2"),
            [A("UPRO")],
            [if_(above_ma("SPY"), [A("SPY")], [A("IEF")])]))

    # ---- Stock pickers ----
    s["simple_sort.json"] = root(
        "Simple Sort",
        "Sorts ten large stocks by their six-month return and keeps the top three.",
        top("3", "cumulative-return", "120",
            *map(A, BIG_TECH + ("LLY", "JPM", "XOM"))))
    s["nasdaq_stock_picker.json"] = root(
        "Nasdaq Stock Picker",
        "The two Nasdaq stocks with the strongest relative strength while the Nasdaq 100 is in "
        "an uptrend.",
        if_(above_ma("QQQ"),
            [top("2", "relative-strength-index", "14",
                 *map(A, ("AAPL", "MSFT", "NVDA", "AMZN", "GOOGL", "META", "TSLA", "AMD",
                          "PEP")))],
            [A("IEF")]))
    s["ashgrove_portfolio.json"] = root(
        "Ashgrove Portfolio",
        "Six blue chips from different industries, each sized by inverse volatility.",
        invvol("60", *map(A, ("BRK.B", "JPM", "LLY", "KO", "MSFT", "XOM"))))
    s["nvda_and_lly.json"] = root(
        "NVDA and LLY",
        "Holds whichever of Nvidia and Eli Lilly has the better two months.",
        top("1", "cumulative-return", "40", A("NVDA"), A("LLY")))
    s["in_the_market.json"] = root(
        "In the Market",
        "Always fully invested in the five stocks with the best average daily return over ten "
        "weeks.",
        top("5", "moving-average-return", "50", *map(A, STOCKS)))

    # ---- Sector & macro ----
    s["rising_rates_vol_switch.json"] = root(
        "Rising Rates Vol Switch",
        "Reads rising or falling rates and volatility to pick between energy and banks, the "
        "dollar, long bonds or tech.",
        if_(ret("TBT", "60", "gt", "0"),
            [if_(ma_cross("VIXY", "5", "20"),
                 [equal(A("UUP"), A("SHY"))],
                 [equal(A("XLE"), A("XLF"))])],
            [if_(ma_cross("VIXY", "5", "20"), [A("TLT")], [equal(A("XLK"), A("QQQ"))])]))
    s["emerging_markets.json"] = root(
        "Emerging Markets",
        "Owns the strongest foreign-stock fund while the dollar weakens and US stocks with bonds "
        "while it strengthens.",
        if_(ret("UUP", "60", "lt", "0"),
            [top("1", "cumulative-return", "60", A("EEM"), A("EFA"), A("VXUS"))],
            [equal(A("SPY"), A("IEF"))]))
    s["qld_dollar_utilities.json"] = root(
        "QLD, Dollar and Utilities",
        "2x Nasdaq in an uptrend, then the dollar while it trends up and utilities otherwise.",
        if_(above_ma("QQQ"),
            [A("QLD")],
            [if_(above_ma("UUP", "50"), [A("UUP")], [A("XLU")])]))
    s["canary_leverage.json"] = root(
        "Canary Leverage",
        "Emerging markets and bonds act as canaries: both healthy means 3x S&P 500, one sick "
        "means the S&P 500, and emerging markets sick means bonds.",
        if_(ret("EEM", "120", "gt", "0"),
            [if_(ret("AGG", "120", "gt", "0"), [A("UPRO")], [A("SPY")])],
            [A("IEF")]))

    # ---- Leveraged ----
    s["stonecrest2.json"] = root(
        "Stonecrest 2",
        "The leveraged stock and bond mix with a trend exit into bonds and gold below the "
        "200-day average.",
        if_(above_ma("SPY"),
            [specified(("55", A("UPRO")), ("45", A("TMF")))],
            [equal(A("IEF"), A("GLD"))]))
    s["stonecrest.json"] = root(
        "Stonecrest",
        "3x S&P 500 and 3x long Treasuries held together at 55/45.",
        specified(("55", A("UPRO")), ("45", A("TMF"))))
    s["leveragedSP500.json"] = root(
        "Leveraged S&P 500",
        "3x S&P 500 while its 20-day EMA is above its 100-day average, short Treasuries "
        "otherwise.",
        if_(versus("exponential-moving-average-price", "SPY", "20", "gt",
                   "moving-average-price", "SPY", "100"),
            [A("UPRO")], [A("SHV")]))
    s["holy_grail.json"] = root(
        "Holy Grail",
        "3x Nasdaq with an overbought exit above the 200-day average, 3x tech on oversold dips "
        "and the strongest hedge below it.",
        if_(above_ma("QQQ"),
            [if_(rsi("TQQQ", "10", "gt", "79"), [A("BIL")], [A("TQQQ")])],
            [if_(rsi("TQQQ", "10", "lt", "31"),
                 [A("TECL")],
                 [top("1", "cumulative-return", "20", A("TLT"), A("GLD"), A("UUP"))])]))
    s["leveraged_all_weather.json"] = root(
        "Leveraged All Weather",
        "An all-weather mix built with 3x stocks and 3x long bonds beside gold and commodities.",
        specified(("30", A("UPRO")), ("40", A("TMF")), ("20", A("GLD")), ("10", A("DBC"))))
    s["soxl_growth.json"] = root(
        "SOXL Growth",
        "3x semiconductors while tech is above its 200-day average or chips are oversold, short "
        "Treasuries otherwise.",
        if_(above_ma("XLK"),
            [A("SOXL")],
            [if_(rsi("SOXL", "10", "lt", "30"), [A("SOXL")], [A("SHY")])]))
    s["maple_chips.json"] = root(
        "Maple Chips",
        "The stronger of 3x semiconductors and 3x tech, with a step into short Treasuries when "
        "chips are overbought.",
        if_(rsi("SOXL", "10", "gt", "80"),
            [A("SHY")],
            [top("1", "cumulative-return", "20", A("SOXL"), A("TECL"))]))
    s["basic_portfolio.json"] = root(
        "Basic Portfolio",
        "Equal parts 3x Nasdaq, 3x S&P 500 and 3x long Treasuries.",
        equal(A("TQQQ"), A("UPRO"), A("TMF")))
    s["holy_grail_simplified.json"] = root(
        "Holy Grail Simplified",
        "Takes profits when 3x Nasdaq is overbought, holds it above the 200-day average and "
        "buys it oversold below.",
        if_(rsi("TQQQ", "10", "gt", "79"),
            [A("BIL")],
            [if_(above_ma("QQQ"),
                 [A("TQQQ")],
                 [if_(rsi("TQQQ", "10", "lt", "31"), [A("TQQQ")], [A("BIL")])])]))
    s["bond_signal_tqqq_or_not.json"] = root(
        "Bond Signal TQQQ or Not",
        "3x Nasdaq while the bond market beats T-bills over three months, T-bills otherwise.",
        if_(beats("BND", "BIL", "60"), [A("TQQQ")], [A("BIL")]))
    s["bond_signal_wam.json"] = root(
        "Bond Signal WAM",
        "The same bond signal switches between a leveraged growth mix and a defensive mix.",
        if_(beats("BND", "BIL", "60"),
            [specified(("50", A("TQQQ")), ("30", A("UPRO")), ("20", A("TMF")))],
            [specified(("50", A("SHY")), ("30", A("GLD")), ("20", A("UUP")))]))
    s["tqqq_lsm_mashup.json"] = root(
        "TQQQ LSM Mashup",
        "Three strategies in one: long-term 3x Nasdaq, a calm safety sleeve and an oversold "
        "dip buyer.",
        group("Long-term TQQQ", if_(above_ma("SPY"), [A("TQQQ")], [A("BIL")])),
        group("Safety", invvol("20", A("TLT"), A("GLD"), A("XLP"))),
        group("Dip buyer", if_(rsi("QQQ", "10", "lt", "30"), [A("TQQQ")], [A("SHY")])))

    return s


# The sample categories' files, in category order.
CATEGORY_FILES = [
    ["the6040.json", "theNew6040.json", "theKeystone.json", "theTidewell.json",
     "theLumenfield.json", "just SPY and QQQ.json", "spy_minimum.json", "opus14.json"],
    ["qqq_gold_staples.json", "all_weather_momentum.json", "umbrella_trend.json",
     "bank_and_insurance.json", "spy_avoid_crashes.json", "stock_market_basic.json",
     "double_crossed_spy.json", "bond_baller.json", "bonds_bonds_bonds.json",
     "sp500_and_commodities.json", "wrenfield_bonds.json", "nasdaq_stocks_and_bonds.json"],
    ["inflationHedge.json", "SpiralHedge.json", "get_real.json", "dynamicIncome.json",
     "gold_and_dollar.json", "notboring.json", "safetyInSinStocks.json", "vol_hedge.json",
     "beta_hedge.json", "jepi_jedi.json", "monthly_dividends.json", "thrifty.json"],
    ["assetswitchinmg.json", "stocks_or_bonds.json", "bigtechmomentum.json",
     "commodity_momentum.json", "semiconductor_rotation.json", "smarter_oil.json",
     "coke vs pepsi.json", "new_funcs.json"],
    ["rsi_dip_buyer.json", "buy_the_dip_basdaq.json", "buy the dips SPY & QQQ.json",
     "justSPY.json", "chained_calm_signals.json", "better_buy_the_dips.json",
     "walk_of_shame.json", "qqq_one_day_mean_reversion.json"],
    ["tqqq_for_the_long_term.json", "trend_with_3x_momentum.json",
     "upro_for_the_long_term.json", "tqqq_ftlt_graded.json", "tqqq_or_not.json",
     "ma200_3x_leverage.json", "boring_tqqq_trends.json", "sp500_with_leverage.json",
     "bull_market_layer.json", "tina.json", "qld_golden_standard.json",
     "ma200_fund_surfing.json", "beast_mode.json"],
    ["vol_check.json", "single_pops.json", "safe_dips_and_rips.json", "double_pop_bots.json",
     "vixn.json", "gain_train.json"],
    ["simple_sort.json", "nasdaq_stock_picker.json", "ashgrove_portfolio.json",
     "nvda_and_lly.json", "in_the_market.json"],
    ["rising_rates_vol_switch.json", "emerging_markets.json", "qld_dollar_utilities.json",
     "canary_leverage.json"],
    ["stonecrest2.json", "stonecrest.json", "leveragedSP500.json", "holy_grail.json",
     "leveraged_all_weather.json", "soxl_growth.json", "maple_chips.json",
     "basic_portfolio.json", "holy_grail_simplified.json", "bond_signal_tqqq_or_not.json",
     "bond_signal_wam.json", "tqqq_lsm_mashup.json"],
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--symbols", default=os.path.join(SHARED, "symbols"))
    parser.add_argument("--prices", default=os.path.join(SHARED, "prices"))
    parser.add_argument("--out", default=os.path.join(ROOT, "resources", "strat_files"))
    args = parser.parse_args()

    load_names(args.symbols)
    trees = samples()

    listed = [name for files in CATEGORY_FILES for name in files]
    if sorted(listed) != sorted(trees) or len(set(listed)) != len(listed):
        sys.exit("samples and category files differ: %s" % sorted(set(listed) ^ set(trees)))
    with_bars = {f[:-4] for f in os.listdir(args.prices) if f.endswith(".csv")}
    if _used - with_bars:
        sys.exit("tickers without bars: %s" % sorted(_used - with_bars))

    os.makedirs(args.out, exist_ok=True)
    for name in listed:
        text = json.dumps(trees[name], indent=4, ensure_ascii=False)
        with open(os.path.join(args.out, name), "w", encoding="utf-8", newline="") as f:
            f.write(text)
    print("wrote %d samples to %s" % (len(listed), args.out))


if __name__ == "__main__":
    main()
