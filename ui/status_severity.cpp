#include "ui/status_severity.h"

namespace velmora {

Rgb StatusColour(StatusSeverity severity) {
    switch (severity) {
        case StatusSeverity::kInformation:
            return kInformationColour;
        case StatusSeverity::kWarning:
            return kWarningColour;
        case StatusSeverity::kFailure:
            return kFailureColour;
    }
    return kFailureColour;
}

StatusSeverity VerifiedSeverity(std::size_t verified, std::size_t cameras) {
    if (verified >= cameras) {
        return StatusSeverity::kInformation;
    }
    return verified == 0 ? StatusSeverity::kFailure : StatusSeverity::kWarning;
}

}  // namespace velmora
