#pragma once

#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include <QCommandLineParser>
#include <QStringList>

#include "browser/camera_intake.h"
#include "browser/search_cycle.h"
#include "cli/stop_signals.h"
#include "net/transport.h"

namespace velmora::cli {

// What every command that searches first shares: the interface, the cycle's
// timing and the mode.
struct SearchSettings {
    LocalAddressSource source = LocalAddressSource::AllInterfaces();
    SearchTiming timing;
    bool adminMode = false;
};

// The cards named by --interface (every card when none is), or why they
// cannot be searched.
std::optional<std::string> ReadCardOptions(const QCommandLineParser& parser,
                                           LocalAddressSource& source);
// The ONVIF side's counts, for --stats.
void WriteOnvifStats(std::ostream& out, const onvif::OnvifSearchCounts& counts);
// Reads the search options; on a bad value returns the message.
std::optional<std::string> ReadSearchSettings(const QCommandLineParser& parser,
                                              SearchSettings& settings);

// Acknowledgements go out through the sender; a failure is written to stderr
// and the intake goes on.
// "cards_searched card-a (198.18.0.1/18)" and "cards_left_out lo (loopback)",
// a line each, for --stats.
void WriteCardStats(std::ostream& out, const SendSocket& sender);
CameraIntake::AckSender ReportingAckSender(const SendSocket& sender);

// Runs one whole search cycle against the model and returns when it has ended.
// A receiver that cannot start is returned as the operator's message; send
// failures on the way are written to stderr and the cycle goes on. `watch`, when
// given, sees the cycle before it starts.
std::optional<std::string> RunSearchCycle(const SendSocket& sender, SearchAnswers& cameras,
                                          const SearchTiming& timing,
                                          const std::function<void(SearchCycle&)>& watch = {});

// A stop signal then ends this cycle's requests early; its grace still runs,
// so the answers already on their way are listed.
void EndSearchOnStop(SearchCycle& cycle, const StopSignals& stop);

// `velmora-cli search`: exit 0, 2 with the message on stderr, or 128 + a stop
// signal after the cameras found so far.
int RunSearchCommand(const QStringList& arguments);

}  // namespace velmora::cli
