#include "verify/outcome.h"

namespace velmora {

std::string_view OutcomeStatusText(OutcomeStatus status) {
    switch (status) {
        case OutcomeStatus::kVerified:
            return "verified";
        case OutcomeStatus::kNotVerified:
            return "not verified";
        case OutcomeStatus::kNotBack:
            return "not back";
        case OutcomeStatus::kFailed:
            return "failed";
        case OutcomeStatus::kRefused:
            return "refused";
        case OutcomeStatus::kSkipped:
            return "skipped";
        case OutcomeStatus::kMissing:
            return "missing";
        case OutcomeStatus::kCancelled:
            return "cancelled";
        case OutcomeStatus::kFinished:
            return "finished";
    }
    return "failed";
}

std::string_view OutcomeCellText(OutcomeStatus status) {
    return status == OutcomeStatus::kVerified ? "OK" : OutcomeStatusText(status);
}

}  // namespace velmora
