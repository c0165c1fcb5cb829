#!/usr/bin/env python3
"""Builds resources/all_symbols.json, the ticker directory's rows, from the Nasdaq Trader
symbol-directory files (nasdaqlisted.txt and otherlisted.txt).

The document is one JSON array of texts in which a ticker and its display name alternate,
ticker first, one pair per line. Row order is part of the table:
  1. the fixed rows below, which take precedence over the listing files;
  2. the listed securities in file order (nasdaqlisted, then otherlisted), leaving out test
     issues, warrants and tickers already present (compared ignoring case);
  3. the crypto pairs.

Usage: tools/make_all_symbols.py [SYMBOLS_DIR] [OUTPUT]
SYMBOLS_DIR defaults to ../shared/data/symbols beside the repository.
"""

import json
import re
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
DEFAULT_SOURCE = ROOT.parent / "shared" / "data" / "symbols"
DEFAULT_OUTPUT = ROOT / "resources" / "all_symbols.json"

# Rows whose texts are fixed, character for character; "VGFCQ" must stay the first row.
FIXED_ROWS = [
    ("VGFCQ", "THE VERY GOOD FOOD CO INC Common Shares"),
    ("SPY", "SPDR S&P 500 ETF Trust"),
    ("AAPL", "Apple Inc. Common Stock"),
    ("WIZEY", "WISE PLC American Depositary Receipts - Sponsored (United Kingdom)"),
    ("AKRBY", "AKER BP ASA ADR - Unsponsored (Norway)"),
    ("BRK.B", "BERKSHIRE HATHAWAY Class B"),
    ("TLGA.U", "TLG Acquisition One Corp. Units, each consisting of one share of Class A "
               "common stock and one-third of one redeemable warrant"),
    ("AAIC.PRB", "Arlington Asset Investment Corp. 7.00% Series B Cumulative Perpetual "
                 "Redeemable Preferred Stock"),
    ("UHAL", "U-Haul Holding Company"),
    ("UHAL.B", "U-Haul Holding Company"),
    ("RH", "RH"),
    ("CASH", "Pathward Financial, Inc. Common Stock"),
]

QUOTE_NAMES = {"USD": "US Dollar", "USDT": "USD Tether", "BTC": "Bitcoin"}

# Crypto asset, its name and the quotes it trades against. WBTC opens the pairs and PAXG closes
# them; the rest follow in alphabetical order.
CRYPTO_ASSETS = [
    ("WBTC", "Wrapped Bitcoin", ["USD"]),
    ("AAVE", "Aave", ["USD", "USDT"]),
    ("ALGO", "Algorand", ["USD", "USDT"]),
    ("AVAX", "Avalanche", ["USD", "USDT"]),
    ("BAT", "Basic Attention Token", ["USD"]),
    ("BCH", "Bitcoin Cash", ["BTC", "USD", "USDT"]),
    ("BTC", "Bitcoin", ["USD", "USDT"]),
    ("DAI", "Dai", ["USD"]),
    ("DOGE", "Dogecoin", ["USD", "USDT"]),
    ("ETH", "Ethereum", ["BTC", "USD", "USDT"]),
    ("GRT", "The Graph", ["USD"]),
    ("LINK", "Chainlink", ["BTC", "USD", "USDT"]),
    ("LTC", "Litecoin", ["BTC", "USD", "USDT"]),
    ("MATIC", "Polygon", ["BTC", "USD"]),
    ("MKR", "Maker", ["USD"]),
    ("NEAR", "Near", ["USD", "USDT"]),
    ("SHIB", "Shib", ["USDT"]),
    ("SOL", "Solana", ["BTC", "USD", "USDT"]),
    ("SUSHI", "SushiSwap", ["USD", "USDT"]),
    ("TRX", "Tron", ["USD", "USDT"]),
    ("UNI", "Uniswap", ["BTC", "USD", "USDT"]),
    ("USDT", "USD Tether", ["USD"]),
    ("YFI", "Yearn Finance", ["USD", "USDT"]),
    ("PAXG", "Pax Gold", ["USD", "USDT"]),
]

# Pair names the provider spells differently from "<asset> / <quote>".
CRYPTO_NAME_EXCEPTIONS = {
    "BCH/BTC": "Bitcoin Cash / Bitcoin ",
    "ETH/BTC": "Ethereum / Bitcoin ",
    "LINK/BTC": "Chainlink / Bitcoin ",
    "LTC/BTC": "Litecoin / Bitcoin ",
    "MATIC/BTC": "Polygon / Bitcoin ",
    "SOL/BTC": "Solana / Bitcoin ",
    "BTC/USD": "Bitcoin  / US Dollar",
    "SHIB/USDT": "Shib USD Tether",
}

KEY_FORM = re.compile(r"[A-Z]{1,5}|[A-Z]{1,4}\.(?:[ABCV]|U|RT|PR[A-Z]?)")
# "Warrrant" is a misspelling in the source; "ADW" marks depositary warrants.
WARRANT = re.compile(r"\bwar+ants?\b|\(ADW\)", re.IGNORECASE)
# Units and similar bundles mention the warrant they contain; they are not warrants themselves.
BUNDLE = re.compile(r"\b(?:units?|consisting)\b", re.IGNORECASE)


def read_listing(path):
    """The data rows of a pipe-separated listing file as dicts, without header and footer."""
    # Split only at line ends: a name may hold any other character.
    with path.open(encoding="ascii", newline="") as f:
        lines = f.read().replace("\r\n", "\n").split("\n")
    header = lines[0].split("|")
    rows = []
    for line in lines[1:]:
        if not line or line.startswith("File Creation Time"):
            continue
        rows.append(dict(zip(header, line.split("|"))))
    return rows


def is_warrant(name):
    return WARRANT.search(name) is not None and BUNDLE.search(name) is None


def other_key(act_symbol):
    """The directory's spelling of an ACT symbol, or None for warrants."""
    base, dot, suffix = act_symbol.partition(".")
    if dot:
        if suffix.startswith("W"):
            return None
        return base + "." + ("RT" if suffix == "R" else suffix)
    base, dollar, series = act_symbol.partition("$")
    if dollar:
        return base + ".PR" + series
    return act_symbol


def source_rows(source_dir):
    for row in read_listing(source_dir / "nasdaqlisted.txt"):
        name = row["Security Name"]
        if row["Test Issue"] == "Y" or is_warrant(name):
            continue
        yield row["Symbol"], name.replace(" - ", " ", 1)
    for row in read_listing(source_dir / "otherlisted.txt"):
        name = row["Security Name"]
        if row["Test Issue"] == "Y" or is_warrant(name):
            continue
        key = other_key(row["ACT Symbol"])
        if key is not None:
            yield key, name


def crypto_rows():
    for asset, asset_name, quotes in CRYPTO_ASSETS:
        for quote in quotes:
            pair = f"{asset}/{quote}"
            yield pair, CRYPTO_NAME_EXCEPTIONS.get(pair, f"{asset_name} / {QUOTE_NAMES[quote]}")


def build_rows(source_dir):
    rows = []
    seen = set()
    skipped = []

    def add(key, name, check_form):
        if key.upper() in seen:
            return
        if check_form and (not KEY_FORM.fullmatch(key) or not name):
            skipped.append((key, name))
            return
        seen.add(key.upper())
        rows.append((key, name))

    for key, name in FIXED_ROWS:
        add(key, name, False)
    for key, name in source_rows(source_dir):
        add(key, name, True)
    for key, name in crypto_rows():
        add(key, name, False)
    return rows, skipped


def write_document(rows, output):
    lines = [json.dumps(k, ensure_ascii=False) + ", " + json.dumps(v, ensure_ascii=False)
             for k, v in rows]
    output.write_text("[\n" + ",\n".join(lines) + "\n]\n", encoding="utf-8")


def main(argv):
    source_dir = Path(argv[1]) if len(argv) > 1 else DEFAULT_SOURCE
    output = Path(argv[2]) if len(argv) > 2 else DEFAULT_OUTPUT
    rows, skipped = build_rows(source_dir)
    write_document(rows, output)
    print(f"{output}: {len(rows)} rows")
    for key, name in skipped:
        print(f"skipped (key form or empty name): {key!r} {name!r}")


if __name__ == "__main__":
    main(sys.argv)
