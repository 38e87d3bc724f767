#pragma once

#include <string>
#include <string_view>

namespace velmora {

// Where one camera ended after an operation, for the window and the command
// line alike. Only kVerified is proof that the camera did what was asked.
enum class OutcomeStatus {
    kVerified,     // an answer after the request shows what was asked
    kNotVerified,  // answered, but its answers do not show it (the detail says what they show)
    kNotBack,      // no answer at all in the wait after a request that restarts it
    kFailed,       // the operation itself failed (an upload), with its reason
    kRefused,      // a check stopped the command; nothing was sent
    kSkipped,      // nothing sent: an earlier camera (a canary) was not verified
    kMissing,      // did not answer the search that followed a settings request
    kCancelled,    // the operator or a signal ended the operation first
    kFinished,     // the proof was switched off: done as far as the requests go, not checked
};

// "verified", "not verified", "not back", "failed", "refused", "skipped",
// "missing", "cancelled", "finished".
std::string_view OutcomeStatusText(OutcomeStatus status);
// The outcome in a table cell: "OK" for verified, else the status text.
std::string_view OutcomeCellText(OutcomeStatus status);

struct Outcome {
    OutcomeStatus status = OutcomeStatus::kMissing;
    std::string detail;  // why, for the operator: what was seen, or the reason of a failure

    bool verified() const { return status == OutcomeStatus::kVerified; }
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

}  // namespace velmora
