/*
 * Draws one word from each list and a 16-bit number, which gives 24 × 24 × 65,536, about 37.7
 * million, possible names. Nothing is compared with names already in use, so a repeat is unlikely
 * but possible.
 */
#include "readable_name.h"

#include "platform/console.h"

#include <QRandomGenerator>

#include <array>

namespace kestrow {

namespace {

constexpr std::array kAdjectives{"amber",  "bold",   "brisk",  "calm",   "clever", "crisp",
                                 "daring", "eager",  "gentle", "golden", "keen",   "lively",
                                 "lucky",  "mellow", "nimble", "quiet",  "rapid",  "silver",
                                 "steady", "sunny",  "swift",  "tidy",   "vivid",  "wise"};
constexpr std::array kNouns{"anchor", "badger", "beacon", "canyon", "comet",  "delta",
                            "falcon", "forest", "garden", "harbor", "island", "lantern",
                            "meadow", "orbit",  "otter",  "pine",   "river",  "summit",
                            "tiger",  "valley", "willow", "zephyr", "maple",  "ridge"};

} // namespace

QString generate_name() {
    QRandomGenerator& random = *QRandomGenerator::global();
    // The first arg call fills %1 and %2 together, the second fills %3. bounded excludes its
    // limit, so the indexes stay inside the lists and the number ends at ffff; 10 is padded to
    // "000a".
    const QString name = QStringLiteral("%1-%2-%3")
                             .arg(QLatin1String(kAdjectives[random.bounded(int(kAdjectives.size()))]),
                                  QLatin1String(kNouns[random.bounded(int(kNouns.size()))]))
                             .arg(random.bounded(0x10000), 4, 16, QLatin1Char('0'));
    consoleLine(name);
    return name;
}

} // namespace kestrow
