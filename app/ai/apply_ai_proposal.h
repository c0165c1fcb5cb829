#pragma once

// Putting an accepted AI proposal into effect: as a new own strategy file (create mode) or as
// one undo step that swaps the open tree (change mode). Either way the results are cleared and
// the automatic run starts at once when the strategy has no problems.

#include "ai_prompts.h"

namespace kestrow {

// Shows its own snack bar. A failed file write in create mode throws.
void applyAiProposal(ai::AiMode mode, const ai::AiProposal& proposal);

} // namespace kestrow
