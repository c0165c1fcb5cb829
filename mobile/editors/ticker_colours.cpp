#include "ticker_colours.h"

#include "navigation/navigation_service.h"
#include "run/palette.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "state/providers.h"
#include "store/tree_provider.h"

namespace kestrow {

namespace {

// Shade 700 of red, pink, purple, deep purple, indigo, blue, light blue, cyan, teal, green,
// light green, lime, yellow, amber, orange, deep orange, brown and blue grey.
constexpr std::array<std::uint32_t, 18> kMaterial700 = {
    0xFFD32F2F, 0xFFC2185B, 0xFF7B1FA2, 0xFF512DA8, 0xFF303F9F, 0xFF1976D2,
    0xFF0288D1, 0xFF0097A7, 0xFF00796B, 0xFF388E3C, 0xFF689F38, 0xFFAFB42B,
    0xFFFBC02D, 0xFFFFA000, 0xFFF57C00, 0xFFE64A19, 0xFF5D4037, 0xFF455A64};

} // namespace

const std::array<std::uint32_t, 38>& tickerColourChoices() {
    static const std::array<std::uint32_t, 38> choices = [] {
        std::array<std::uint32_t, 38> all{};
        std::copy(colors.begin(), colors.end(), all.begin());
        std::copy(kMaterial700.begin(), kMaterial700.end(), all.begin() + colors.size());
        return all;
    }();
    return choices;
}

void chooseTickerColour(const QString& ticker, const QColor& colour) {
    Providers& providers = Providers::app();
    Counter& counter = providers.read<Counter>();
    counter.set_color_for_symbol(ticker, colour);
    emit counter.changed();
    providers.read<TreeProvider>().notifyListeners();
}

void TickerColorPicker::setTicker(const QString& ticker) {
    if (ticker == ticker_) return;
    ticker_ = ticker;
    emit tickerChanged();
}

QString TickerColorPicker::title() const {
    return QStringLiteral("Color for ") + ticker_.toUpper();
}

QVariantList TickerColorPicker::swatches() const {
    QVariantList list;
    for (const std::uint32_t argb : tickerColourChoices())
        list.append(QColor::fromRgba(argb));
    return list;
}

void TickerColorPicker::choose(int swatch) {
    guardQmlCall([&] {
        const auto& choices = tickerColourChoices();
        if (swatch < 0 || swatch >= static_cast<int>(choices.size())) return;
        chooseTickerColour(ticker_, QColor::fromRgba(choices[static_cast<std::size_t>(swatch)]));
    });
}

} // namespace kestrow
