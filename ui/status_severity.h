#pragma once

#include <cstddef>

#include "ui/colours.h"

namespace velmora {

// What a status message says, which its colour shows: news, something to look
// at, or something that did not happen.
enum class StatusSeverity { kInformation, kWarning, kFailure };

// Every colour keeps 4.5:1 or more on the dark background.
inline constexpr Rgb kInformationColour = kRunModeColour;  // 10.0:1
inline constexpr Rgb kWarningColour{255, 204, 0};          // 9.1:1
inline constexpr Rgb kFailureColour{255, 128, 128};        // 5.7:1

Rgb StatusColour(StatusSeverity severity);

// A command's line "3 of 4 verified": every camera verified is news, some a
// warning, none a failure.
StatusSeverity VerifiedSeverity(std::size_t verified, std::size_t cameras);

}  // namespace velmora
