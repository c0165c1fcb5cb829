/*
 * Both questions become a two-button request to the app-wide navigation service, and the label of
 * the pressed button is turned back into the caller's answer.
 */
#include "prompts.h"

#include "navigation/navigation_service.h"

namespace kestrow {

void promptMobile(const QString& title, const QString& label,
                  std::function<void(const std::optional<QString>&)> answered,
                  const QString& initial) {
    const QString ok = QStringLiteral("OK");
    NavigationService::instance().showDialog(
        {title, label, {QStringLiteral("Cancel"), ok}, initial},
        [ok, answered = std::move(answered)](const DialogAnswer& answer) {
            // A dialog closed without a button has an empty label and so counts as cancelled,
            // while an empty text confirmed with OK still comes back as a value.
            answered(answer.button == ok ? std::optional<QString>(answer.text) : std::nullopt);
        });
}

void confirmMobile(const QString& title, const QString& message,
                   std::function<void(bool)> answered, const QString& action) {
    NavigationService::instance().showDialog(
        {title, message, {QStringLiteral("Cancel"), action}, std::nullopt, true},
        [action, answered = std::move(answered)](const DialogAnswer& answer) {
            answered(answer.button == action);
        });
}

} // namespace kestrow
