#pragma once

// A fresh set of the app-wide state objects for one test: every state object registered, none
// created yet, and app-wide while it lives.

#include "state/providers.h"

namespace kestrow::testing {

class FreshState : public Providers {
public:
    FreshState() {
        registerStateObjects(*this);
        Providers::setApp(this);
    }
};

} // namespace kestrow::testing
