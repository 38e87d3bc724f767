#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include <QCommandLineParser>
#include <QElapsedTimer>

#include "cameras/camera_watch.h"
#include "net/local_addresses.h"
#include "onvif/onvif_search.h"

namespace velmora::cli {

// A watch's ONVIF discovery: its port, its logins (none with --no-onvif) and
// its cache's bounds, which are the watch's own.
struct WatchOnvifOptions {
    onvif::OnvifSearchTiming timing;
    std::shared_ptr<onvif::CredentialSource> credentials;
};
// --no-onvif, --onvif-port and the logins as the search reads them; the
// message on bad usage or a password that cannot be read.
std::optional<std::string> ReadWatchOnvif(const QCommandLineParser& parser,
                                          std::chrono::milliseconds leftAfter,
                                          const WatchLimits& limits, WatchOnvifOptions& options);

// Probe rounds on the watch's cadence (twice a second at most: each round's
// repeats take up to two seconds), each device's presence handed on.
class WatchOnvif final {
  public:
    using Sighted = std::function<void(const OnvifSighting&)>;
    static constexpr std::chrono::milliseconds kLeastRoundGap{500};

    WatchOnvif(LocalAddressSource cards, WatchOnvifOptions options, Sighted sighted);
    WatchOnvif(const WatchOnvif&) = delete;
    WatchOnvif& operator=(const WatchOnvif&) = delete;
    ~WatchOnvif();

    // Says on stderr why ONVIF is not heard, or how far; the records go on either way.
    void Start();
    // A round unless one went less than kLeastRoundGap ago.
    void ProbeNow();
    void Stop();
    // "onvif_described 3" and the others, beside the watch's summary.
    void WriteSummary(std::ostream& out) const;

  private:
    WatchOnvifOptions m_options;
    std::unique_ptr<onvif::OnvifSearch> m_search;
    QElapsedTimer m_sinceRound;
};

}  // namespace velmora::cli
