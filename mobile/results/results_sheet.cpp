/*
 * Turns the sizes, taps, drags and wheel turns the QML reports, and the Counter's notifications,
 * into target sizes computed by the functions in results_maths. Nothing here moves the sheet: a
 * handler emits animateTo and learns the new size through setSheetSize, from which the veil, the
 * badge and the collapsed state follow. While the sheet size is negative the gesture handlers do
 * nothing.
 */
#include "results_sheet.h"

#include "navigation/navigation_service.h"
#include "reports/error_boundary.h"
#include "run/counter.h"
#include "run/mobile_auto_run.h"
#include "state/providers.h"

namespace kestrow {

namespace {
constexpr int kStepMs = 280;
constexpr int kRiseMs = 200;
constexpr int kBounceMs = 700;
constexpr int kBadgeMs = 8000;
} // namespace

ResultsSheetState::ResultsSheetState(QObject* parent) : QObject(parent) {
    guardQmlCall([this] {
        counter_ = &Providers::app().read<Counter>();
        counter_->openResultsSheet();
        connect(counter_, &Counter::changed, this, &ResultsSheetState::onCounter);
        // Called once by hand so that the watch learns the present loading flag now and not at the
        // next notification.
        onCounter();
    });
}

ResultsSheetState::~ResultsSheetState() {
    if (counter_) counter_->closeResultsSheet();
}

void ResultsSheetState::setFrameHeight(double height) {
    if (height == frameHeight_) return;
    frameHeight_ = height;
    emit sizesChanged();
    emit sheetSizeChanged();
}

void ResultsSheetState::setSheetSize(double size) {
    if (size == sheetSize_) return;
    sheetSize_ = size;
    // The announcement itself raises the sheet by 64 pixels, less than the 110 at which the badge
    // goes, so its own animation does not switch the badge off.
    if (badge_ && size >= 0 && results::badgeGoesAt(size, collapsedSize(), frameHeight_))
        setBadge(false);
    emit sheetSizeChanged();
}

double ResultsSheetState::scrim() const {
    if (sheetSize_ < 0) return 0;
    return results::scrimOpacity(sheetSize_ * frameHeight_, collapsedSize(), frameHeight_);
}

bool ResultsSheetState::loading() const { return counter_ && counter_->loading(); }

void ResultsSheetState::setFrameWidth(double width) {
    if (width == frameWidth_) return;
    frameWidth_ = width;
    emit sizesChanged();
}

double ResultsSheetState::panelWidth() const {
    return results::panelWidth(savedPanelWidth_, frameWidth_);
}

void ResultsSheetState::dragDivider(double dx) {
    // Starts from the limited width and not the saved one, so a drag acts at once even when the
    // saved width does not fit this frame.
    savedPanelWidth_ = results::draggedPanelWidth(panelWidth(), dx, frameWidth_);
    emit sizesChanged();
}

void ResultsSheetState::step() {
    if (sheetSize_ < 0) return;
    emit animateTo(results::stepTarget(sheetSize_, collapsedSize()), kStepMs, EaseOutCubic);
}

void ResultsSheetState::wheel(double delta) {
    if (sheetSize_ < 0) return;
    const double target = results::wheelTarget(sheetSize_, collapsedSize(), delta);
    if (target != sheetSize_) emit animateTo(target, kStepMs, EaseOutCubic);
}

void ResultsSheetState::collapse() {
    if (sheetSize_ < 0) return;
    emit animateTo(collapsedSize(), kStepMs, EaseOutCubic);
}

void ResultsSheetState::pullDown() {
    if (sheetSize_ < 0) return;
    emit animateTo(results::kHalfOpen, kStepMs, EaseOutCubic);
}

void ResultsSheetState::onCounter() {
    if (!counter_) return;
    const bool hasResults = !counter_->otherData().empty() && !counter_->dates().isEmpty();
    const results::SheetReaction reaction = watch_.onCounter(
        counter_->loading(), hasResults, collapsed(), [] { return appState<MobileAutoRun>()._takeAutoRun(); });
    if (reaction.badgeOff) setBadge(false);
    if (reaction.openHalf) emit animateTo(results::kHalfOpen, kStepMs, EaseOutCubic);
    if (reaction.announce) announceResults();
    emit loadingChanged();
}

void ResultsSheetState::announceResults() {
    setBadge(true);
    badgeTimer_.start(kBadgeMs);
    // First half of the announcement: in a frame 800 high the sheet rises by 64 / 800 = 0.08. The
    // way back starts in announceRisen.
    emit animateTo(results::announceSize(collapsedSize(), frameHeight_), kRiseMs, EaseOut);
}

void ResultsSheetState::announceRisen() {
    if (sheetSize_ < 0) return;
    emit animateTo(collapsedSize(), kBounceMs, Bounce);
}

void ResultsSheetState::setBadge(bool on) {
    // Stopped even when the badge is already off, so that no old timer can cut a later badge
    // short.
    if (!on) badgeTimer_.stop();
    if (on == badge_) return;
    badge_ = on;
    emit badgeChanged();
}

} // namespace kestrow
