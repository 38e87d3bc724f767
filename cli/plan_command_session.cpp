#include "cli/plan_command_session.h"

#include <iostream>

#include "cli/command_line.h"

namespace velmora::cli {

PlanCommandSession::PlanCommandSession(const SearchSettings& settings, const StopSignals& stop)
    : m_settings(settings),
      m_stop(stop),
      m_sender(settings.source),
      m_model(ReportingAckSender(m_sender)) {}

std::optional<int> PlanCommandSession::Open() {
    if (const auto error = m_sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return std::nullopt;
}

std::optional<int> PlanCommandSession::Search() {
    const auto watch = [this](SearchCycle& cycle) { EndSearchOnStop(cycle, m_stop); };
    if (const auto error = RunSearchCycle(m_sender, m_model, m_settings.timing, watch)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return std::nullopt;
}

// Every camera as it is now: its last answer of the search.
std::vector<SearchPacket> PlanCommandSession::Listed() const {
    return CamerasNow(m_model.directory());
}

}  // namespace velmora::cli
