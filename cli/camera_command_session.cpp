#include "cli/camera_command_session.h"

#include <iostream>

#include "browser/camera_requests.h"
#include "cameras/camera_columns.h"
#include "cli/camera_command.h"
#include "cli/command_line.h"

namespace velmora::cli {
namespace {

// The camera now: its last answer of the search.
const SearchPacket* RecordOf(const CameraDirectory& cameras, const MacAddress& mac) {
    const DirectoryCamera* camera = cameras.FindCamera(mac);
    return camera == nullptr ? nullptr : &camera->last.record;
}

}  // namespace

CameraSession::CameraSession(const CameraCommandOptions& options)
    : m_options(options),
      m_sender(options.settings.source),
      m_model(ReportingAckSender(m_sender)) {}

std::optional<int> CameraSession::Start() {
    if (const auto error = m_sender.OpenSendSocket()) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return SearchAgain(m_options.settings.timing);
}

std::optional<int> CameraSession::SearchAgain(
    const SearchTiming& timing,
    const std::function<void(const std::vector<SearchPacket>&)>& watch) {
    if (const auto error = Search(timing, watch)) {
        std::cerr << *error << '\n';
        return kExitBadUsage;
    }
    return std::nullopt;
}

std::optional<std::string> CameraSession::Search(
    const SearchTiming& timing,
    const std::function<void(const std::vector<SearchPacket>&)>& watch) {
    const auto watchCycle = [this, &watch](SearchCycle& cycle) {
        if (watch) {
            QObject::connect(&cycle, &SearchCycle::answersReceived, &cycle, watch);
        }
        if (m_stop != nullptr) {
            EndSearchOnStop(cycle, *m_stop);
        }
    };
    return RunSearchCycle(m_sender, m_model, timing, watchCycle);
}

std::optional<int> CameraSession::FindNamed(std::vector<SearchPacket>& records) {
    records.clear();
    std::string missing;
    for (const MacAddress& mac : m_options.macs) {
        if (const SearchPacket* record = RecordOf(m_model.directory(), mac)) {
            records.push_back(*record);
        } else {
            missing += (missing.empty() ? "" : ", ") + FormatMacColumn(mac);
        }
    }
    if (!missing.empty()) {
        std::cerr << "velmora-cli: no answer from " << missing << "; nothing was sent\n";
        return Refuse("not sent: " + missing + " did not answer the search");
    }
    // Two devices on one MAC would both take every request to it; an ONVIF-only
    // camera would take none.
    std::unordered_map<std::uint64_t, std::string> refusals;
    const CameraDirectory& cameras = m_model.directory();
    for (const MacAddress& mac : m_options.macs) {
        if (std::string text = cameras.RefusalText(cameras.Find(mac)); !text.empty()) {
            std::cerr << "velmora-cli: " << text << "; nothing was sent\n";
            refusals.emplace(MacKey(mac), std::move(text));
        }
    }
    if (!refusals.empty()) {
        return Refuse(refusals, "not sent: another named camera cannot take Velmora's requests");
    }
    return std::nullopt;
}

int CameraSession::Refuse(std::string_view message) {
    std::vector<CameraResult> results;
    for (const MacAddress& mac : m_options.macs) {
        const SearchPacket* record = RecordOf(m_model.directory(), mac);
        results.push_back(ResultFor(mac, record, OutcomeStatus::kRefused,
                                    record ? std::string(message) : "did not answer the search"));
    }
    Finish(results);
    return kExitNotDone;
}

int CameraSession::Refuse(const std::unordered_map<std::uint64_t, std::string>& refusals,
                          std::string_view skipped) {
    std::vector<CameraResult> results;
    for (const MacAddress& mac : m_options.macs) {
        const SearchPacket* record = RecordOf(m_model.directory(), mac);
        const auto refused = refusals.find(MacKey(mac));
        results.push_back(
            refused != refusals.end()
                ? ResultFor(mac, record, OutcomeStatus::kRefused, refused->second)
                : ResultFor(mac, record, OutcomeStatus::kSkipped, std::string(skipped)));
    }
    Finish(results);
    return kExitNotDone;
}

int CameraSession::Finish(const std::vector<CameraResult>& results,
                          const nlohmann::ordered_json& extra) {
    WriteResults(std::cout, results, m_model.directory(), m_options.settings.adminMode,
                 m_options.format, extra);
    std::cout.flush();
    return ExitCodeOf(results);
}

std::ostream& CameraSession::progress() const {
    return m_options.format == OutputFormat::kTable ? std::cout : std::cerr;
}

std::optional<int> CameraSession::StartAndFindNamed(std::vector<SearchPacket>& records) {
    if (const auto exit = Start()) {
        return exit;
    }
    if (m_stop != nullptr && m_stop->signal() != 0) {
        Refuse("stopped before anything was sent");
        return m_stop->exitCode();
    }
    return FindNamed(records);
}

}  // namespace velmora::cli
