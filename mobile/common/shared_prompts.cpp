/*
 * Asks a yes/no question or for one line of text through NavigationService. The outcome is judged
 * by the label of the pressed button, so the labels shown and the labels compared must stay the
 * same.
 */
#include "shared_prompts.h"

#include "navigation/navigation_service.h"

namespace kestrow {

void confirmMobile(const QString& title, const QString& message,
                   std::function<void(bool yes)> answered, const QString& action) {
    NavigationService::instance().showDialog(
        {title, message, {QStringLiteral("Cancel"), action}, std::nullopt, true},
        [answered = std::move(answered), action](const DialogAnswer& answer) {
            // Uses a copy of the label, since the caller's string may be gone when the answer
            // comes.
            answered(answer.button == action);
        });
}

void promptMobile(const QString& title, const QString& label,
                  std::function<void(std::optional<QString>)> answered, const QString& initial) {
    // The dialog's text is the field's label; its input is the starting text.
    NavigationService::instance().showDialog(
        {title, label, {QStringLiteral("Cancel"), QStringLiteral("OK")}, initial},
        [answered = std::move(answered)](const DialogAnswer& answer) {
            // OK on an empty field gives an empty text, not nullopt.
            if (answer.button == QStringLiteral("OK")) answered(answer.text);
            else answered(std::nullopt);
        });
}

} // namespace kestrow
