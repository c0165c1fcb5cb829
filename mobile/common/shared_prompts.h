#pragma once

// The two small blocking questions that pages ask through the navigation service: a yes/no
// confirmation and a one-field text prompt. Each hands the answer to its caller; closing the
// dialog without a button is "no" or "no text".

#include <QString>

#include <functional>
#include <optional>

namespace kestrow {

// Buttons "Cancel" and `action`; the answer is yes only for `action`.
void confirmMobile(const QString& title, const QString& message,
                   std::function<void(bool yes)> answered,
                   const QString& action = QStringLiteral("Delete"));

// Buttons "Cancel" and "OK" under one text field; "OK" (or Enter) gives the text exactly as
// typed, anything else no text.
void promptMobile(const QString& title, const QString& label,
                  std::function<void(std::optional<QString>)> answered,
                  const QString& initial = {});

} // namespace kestrow
