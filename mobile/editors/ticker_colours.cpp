/*
 * Supplies the colour sheet's swatches and stores the one picked. swatches and choose both go
 * through tickerColourChoices, so the index the sheet sends back means the same colour it showed.
 */
#include "ticker_colours.h"

#include "navigation/navigation_service.h"
#include "theme/palette.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "state/providers.h"
#include "store/tree_provider.h"

namespace kestrow {

const std::array<std::uint32_t, 38>& tickerColourChoices() {
    static const std::array<std::uint32_t, 38> choices = [] {
        std::array<std::uint32_t, 38> all{};
        std::copy(colors.begin(), colors.end(), all.begin());
        // The extra colours start right behind the palette; both together must fit the 38 places.
        std::copy(pickerExtraColours.begin(), pickerExtraColours.end(), all.begin() + colors.size());
        return all;
    }();
    return choices;
}

void chooseTickerColour(const QString& ticker, const QColor& colour) {
    Providers& providers = Providers::app();
    Counter& counter = providers.read<Counter>();
    // The colour is stored before anyone is told, so listeners that read it back get the new one.
    counter.set_color_for_symbol(ticker, colour);
    emit counter.changed();
    // The tree itself has not changed; its listeners are told because they draw ticker colours
    // too.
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
        // An index outside the swatches changes nothing.
        if (swatch < 0 || swatch >= static_cast<int>(choices.size())) return;
        chooseTickerColour(ticker_, QColor::fromRgba(choices[static_cast<std::size_t>(swatch)]));
    });
}

} // namespace kestrow
