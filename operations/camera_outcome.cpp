#include "operations/camera_outcome.h"

#include "cameras/camera_columns.h"

namespace velmora {

std::string DescribeOutcome(const Outcome& outcome) {
    std::string text(OutcomeStatusText(outcome.status));
    if (!outcome.detail.empty()) {
        text += ": " + outcome.detail;
    }
    return text;
}

JournalEntry OutcomeJournalLine(std::string_view command, const CameraOutcome& camera) {
    JournalEntry entry;
    entry.command = command;
    entry.mac = FormatMacColumn(camera.mac);
    entry.label = camera.label;
    entry.result = OutcomeStatusText(camera.outcome.status);
    entry.detail = camera.outcome.detail;
    return entry;
}

}  // namespace velmora
