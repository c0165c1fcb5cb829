#pragma once

// The two small questions that pages share, asked through NavigationService so that flows are
// tested without a window: a one-field text prompt and a yes/no confirmation.

#include <QString>

#include <functional>
#include <optional>

namespace kestrow {

// "Cancel" and "OK"; the text comes back exactly as typed, none when cancelled or closed.
void promptMobile(const QString& title, const QString& label,
                  std::function<void(const std::optional<QString>&)> answered,
                  const QString& initial = {});

// "Cancel" and the action (drawn in the error colour); closing without a button is no.
void confirmMobile(const QString& title, const QString& message,
                   std::function<void(bool)> answered, const QString& action = QStringLiteral("Delete"));

} // namespace kestrow
