#pragma once

// What OnvifSearch holds, shared by its files: the one-shot search's and the
// watch's ways with what the sockets bring.
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <QSocketNotifier>
#include <QTimer>

#include "net/discovery_listener.h"
#include "net/probe_socket.h"
#include "onvif/device_describer.h"
#include "onvif/discovery_intake.h"
#include "onvif/discovery_message.h"
#include "onvif/endpoint_cache.h"
#include "onvif/onvif_search.h"
#include "onvif/probe_plan.h"

namespace velmora::onvif {

// Room for one byte more than a message may have, so a longer one is seen.
inline constexpr std::size_t kRoom = kMaxDiscoveryMessage + 1;
// A Hello (and in a watch a Bye) brings one more round, at most this often.
inline constexpr std::chrono::milliseconds kHelloRoundGap{1000};

struct OnvifSearch::Impl {
    Impl(OnvifSearch& search, LocalAddressSource source, CredentialSource& credentials,
         OnvifSearchTiming searchTiming)
        : owner(search),
          cards(std::move(source)),
          timing(std::move(searchTiming)),
          describer(credentials, DescribeLimits{timing.describeTimeout, timing.maxInFlight}),
          plan(std::random_device{}()),
          intake(timing.maxEndpoints, IntakeMode()),
          cache(timing.maxEndpoints) {}

    MatchesTaken IntakeMode() const {
        return timing.watching ? MatchesTaken::kEvery : MatchesTaken::kOncePerEndpoint;
    }

    std::chrono::milliseconds Now() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
    }
    void SendDue();
    void SendCopy(const ProbeSend& send);
    void ArmSendTimer();
    void Read(bool fromListener);
    void Act(IntakeResult&& result);
    // A watch's share: every match a presence or a description, every
    // Hello and Bye a hint that brings a round (onvif_search_watch.cpp).
    void ActWatching(IntakeResult&& result);
    void AddHelloRound();
    void CheckIdle();
    void Described(const OnvifSighting& sighting);
    void Close();

    OnvifSearch& owner;
    LocalAddressSource cards;
    OnvifSearchTiming timing;
    OnvifSearchCounts counts;
    DeviceDescriber describer;
    ProbePlan plan;
    DiscoveryIntake intake;
    EndpointCache cache;
    ProbeSocket probe{kRoom};
    DiscoveryListener listener{kRoom};
    std::unique_ptr<QSocketNotifier> probeNotifier, listenerNotifier;
    QTimer sendTimer, graceTimer;
    std::chrono::steady_clock::time_point started;
    // The latest rounds' Probes, each made at its first copy, and the cards
    // they go out of.
    std::map<std::size_t, std::string> probes;
    std::vector<LocalCard> roundCards;
    std::optional<std::chrono::milliseconds> lastHelloRound;
    bool running = false, graceOver = false, idleSaid = false;
};

}  // namespace velmora::onvif
