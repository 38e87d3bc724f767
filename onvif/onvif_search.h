#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QObject>

#include "cameras/onvif_facts.h"
#include "net/local_addresses.h"
#include "onvif/credentials.h"

namespace velmora::onvif {

struct OnvifSearchTiming {
    // When each Probe round goes out, from the start; each round is one
    // MessageID with the SOAP-over-UDP repeats.
    std::vector<std::chrono::milliseconds> probeRounds{std::chrono::milliseconds{0},
                                                       std::chrono::milliseconds{1000},
                                                       std::chrono::milliseconds{3000}};
    // Every call of one device's description, together.
    std::chrono::milliseconds describeTimeout{5000};
    std::size_t maxInFlight = 64;
    // The Hello/Bye listener's port; 0: no listener (tests that share a namespace).
    std::uint16_t listenPort = 3702;
    // Where Probes go; tests point it at camsim's port.
    std::uint16_t probePort = 3702;
    // How long matches are still taken after the last Probe went.
    std::chrono::milliseconds lateGrace{1000};
    // Devices described in one search at most: a flood of matches (forged
    // endpoints) is counted past it, not kept.
    std::size_t maxEndpoints = 100000;
    // A watch: no rounds of its own (ProbeNow sends each), every match of an
    // endpoint described before is a presence (`matched`, its cached facts)
    // and it is described again only when its metadata version or source
    // address changes; Hello and Bye each bring a round. maxEndpoints caps
    // the endpoints cached, and one not matched for forgetAfter loses its facts.
    bool watching = false;
    std::chrono::milliseconds forgetAfter{3'600'000};
};

// What was dropped and why, and what the listener could do.
struct OnvifSearchCounts {
    std::size_t oversized = 0, doctype = 0, malformed = 0, foreign = 0;
    std::size_t hellos = 0, byes = 0;
    std::size_t described = 0, notAuthorized = 0, timedOut = 0;
    std::size_t pastLimit = 0;  // new endpoints past maxEndpoints
    // Empty, or why Hello/Bye are not heard ("port 3702 is held by another
    // program without address reuse; probing alone").
    std::string listenerNote;
};

// WS-Discovery Probes out of every card the search uses, the Hello/Bye
// listener, and one description per device found (at most maxInFlight
// devices at once), each handed on as one sighting when done. Runs on the
// thread that made it (its sockets under QSocketNotifier).
class OnvifSearch final : public QObject {
    Q_OBJECT

  public:
    OnvifSearch(LocalAddressSource cards, CredentialSource& credentials,
                OnvifSearchTiming timing = {}, QObject* parent = nullptr);
    ~OnvifSearch() override;

    // Empty when started; else why not (exit 2 on the command line).
    std::string Start();
    // A watch's round, now: one MessageID with its repeats. Endpoints silent
    // past forgetAfter are dropped from the cache then.
    void ProbeNow();
    // Endpoints a watch holds facts of, or is describing.
    std::size_t cached() const;
    // Ends the rounds and every description in flight (their connections reset).
    void Stop();
    bool running() const;
    // Devices being described or waiting their turn: a search that ends on
    // quiet waits for them, since each is a camera still coming.
    std::size_t describing() const;
    const OnvifSearchCounts& counts() const;

  signals:
    // One device, described as far as it let us.
    void described(const velmora::OnvifSighting& sighting);
    // A watch: a device described before answered a round again; the
    // sighting carries its cached facts and this match's source, card and time.
    void matched(const velmora::OnvifSighting& sighting);
    // A Bye (a hint: the caller confirms with a probe before it forgets).
    void byeHeard(const QString& endpoint);
    // Every round sent and no description left in flight.
    void idle();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora::onvif
