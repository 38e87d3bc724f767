#include "onvif/onvif_search.h"

#include <algorithm>

#include <QUuid>

#include "onvif/discovery_message.h"
#include "onvif/onvif_search_impl.h"
#include "protocol/qt_text.h"
#include "protocol/wire_constants.h"

namespace velmora::onvif {
namespace {

using std::chrono::milliseconds;

// Datagrams read per wake-up: a flood never holds the event loop for long.
constexpr std::size_t kReadsPerWake = 1024;
std::span<const std::uint8_t> Bytes(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

void OnvifSearch::Impl::SendDue() {
    for (const ProbeSend& send : plan.TakeDue(Now())) {
        SendCopy(send);
    }
    ArmSendTimer();
}

void OnvifSearch::Impl::SendCopy(const ProbeSend& send) {
    if (send.first) {
        // One fresh MessageID per round: devices answer each once.
        const std::string id =
            "urn:uuid:" + QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
        intake.AddMessageId(id, send.round);
        probes[send.round] = MakeProbe(id);
        // A round's copies go within two seconds; a watch's rounds never end.
        while (probes.size() > DiscoveryIntake::kProbesKept) {
            probes.erase(probes.begin());
        }
        // Cards read afresh each round, so that one brought up since is used.
        const LocalCardsResult local = cards.ResolveCards();
        if (local.error.empty()) {
            roundCards = local.cards.chosen;
        }
    }
    const auto made = probes.find(send.round);
    if (made == probes.end()) {
        return;
    }
    for (const LocalCard& card : roundCards) {
        if (!card.subnets.empty()) {
            probe.SendToGroup(Bytes(made->second), card.index, card.subnets.front().address,
                              kMulticastGroup, timing.probePort);
        }
    }
}

void OnvifSearch::Impl::ArmSendTimer() {
    if (const std::optional<milliseconds> next = plan.next()) {
        sendTimer.start(std::max(milliseconds{0}, *next - Now()));
        graceTimer.stop();
        graceOver = false;
        return;
    }
    if (!graceTimer.isActive() && !graceOver) {
        graceTimer.start(timing.lateGrace);
    }
}

void OnvifSearch::Impl::Read(bool fromListener) {
    const auto visit = [this](std::span<const DrainedDatagram> datagrams) {
        for (const DrainedDatagram& datagram : datagrams) {
            if (!running) {
                return false;
            }
            Act(intake.Take(datagram, Now(), counts));
        }
        return running;
    };
    if (fromListener) {
        listener.Drain(visit, kReadsPerWake);
    } else {
        probe.Drain(visit, kReadsPerWake);
    }
}

void OnvifSearch::Impl::Act(IntakeResult&& result) {
    if (timing.watching) {
        ActWatching(std::move(result));
        return;
    }
    for (OnvifSighting& found : result.found) {
        describer.Describe(std::move(found));
    }
    for (const std::string& endpoint : result.byes) {
        emit owner.byeHeard(QStringFromUtf8(endpoint));
    }
    if (result.helloOfNew) {
        AddHelloRound();
    }
}

// A Hello is a hint anyone on the link may send: the device is asked by a
// Probe of ours, and only its match to that is described, as any other.
void OnvifSearch::Impl::AddHelloRound() {
    const milliseconds now = Now();
    if (plan.roundWaiting() || (lastHelloRound && *lastHelloRound + kHelloRoundGap > now)) {
        return;
    }
    lastHelloRound = now;
    plan.AddRound(now);
    idleSaid = false;
    ArmSendTimer();
}

void OnvifSearch::Impl::CheckIdle() {
    if (running && graceOver && !plan.next() && describer.pending() == 0 && !idleSaid) {
        idleSaid = true;
        emit owner.idle();
    }
}

void OnvifSearch::Impl::Described(const OnvifSighting& sighting) {
    ++counts.described;
    if (timing.watching) {
        cache.Keep(sighting);
    }
    if (sighting.facts.access == OnvifAccess::kNotAuthorized) {
        ++counts.notAuthorized;
    } else if (sighting.facts.access == OnvifAccess::kUnreachable &&
               !sighting.facts.deviceService.empty()) {
        ++counts.timedOut;  // it had a device service to ask, and did not answer in time
    }
    emit owner.described(sighting);
}

void OnvifSearch::Impl::Close() {
    probeNotifier.reset();
    listenerNotifier.reset();
    sendTimer.stop();
    graceTimer.stop();
    probe.Close();
    listener.Close();
}

OnvifSearch::OnvifSearch(LocalAddressSource cards, CredentialSource& credentials,
                         OnvifSearchTiming timing, QObject* parent)
    : QObject(parent),
      m_impl(std::make_unique<Impl>(*this, std::move(cards), credentials, std::move(timing))) {
    Impl& impl = *m_impl;
    impl.sendTimer.setSingleShot(true);
    impl.sendTimer.setTimerType(Qt::PreciseTimer);
    impl.graceTimer.setSingleShot(true);
    connect(&impl.sendTimer, &QTimer::timeout, this, [&impl] { impl.SendDue(); });
    connect(&impl.graceTimer, &QTimer::timeout, this, [&impl] {
        impl.graceOver = true;
        impl.CheckIdle();
    });
    connect(&impl.describer, &DeviceDescriber::described, this,
            [&impl](const OnvifSighting& sighting) { impl.Described(sighting); });
    // Queued: the describer may say so from inside Describe, while a batch
    // is being read, and a caller that stops on idle must not close the
    // socket under it.
    connect(
        &impl.describer, &DeviceDescriber::drained, this, [&impl] { impl.CheckIdle(); },
        Qt::QueuedConnection);
}

OnvifSearch::~OnvifSearch() {
    Stop();
}

std::string OnvifSearch::Start() {
    Impl& impl = *m_impl;
    if (impl.running) {
        return {};
    }
    const LocalCardsResult local = impl.cards.ResolveCards();
    if (!local.error.empty()) {
        return local.error;
    }
    if (std::string problem = impl.probe.Open(); !problem.empty()) {
        return problem;
    }
    // A fresh search: every device is new to it again.
    impl.counts = {};
    impl.intake = DiscoveryIntake(impl.timing.maxEndpoints, impl.IntakeMode());
    impl.cache = EndpointCache(impl.timing.maxEndpoints);
    impl.plan = ProbePlan(std::random_device{}());
    impl.probes.clear();
    impl.lastHelloRound.reset();
    if (impl.timing.listenPort != 0) {
        impl.counts.listenerNote =
            impl.listener.Open(kMulticastGroup, impl.timing.listenPort, local.cards.chosen);
    }
    impl.probeNotifier = std::make_unique<QSocketNotifier>(impl.probe.fd(), QSocketNotifier::Read);
    connect(impl.probeNotifier.get(), &QSocketNotifier::activated, this,
            [&impl] { impl.Read(false); });
    if (impl.listener.isOpen()) {
        impl.listenerNotifier =
            std::make_unique<QSocketNotifier>(impl.listener.fd(), QSocketNotifier::Read);
        connect(impl.listenerNotifier.get(), &QSocketNotifier::activated, this,
                [&impl] { impl.Read(true); });
    }
    impl.started = std::chrono::steady_clock::now();
    impl.running = true;
    impl.graceOver = impl.idleSaid = false;
    // A watch sends its rounds when its cadence says (ProbeNow).
    for (const milliseconds at :
         impl.timing.watching ? std::vector<milliseconds>{} : impl.timing.probeRounds) {
        impl.plan.AddRound(at);
    }
    impl.SendDue();
    return {};
}

void OnvifSearch::Stop() {
    Impl& impl = *m_impl;
    if (!impl.running) {
        return;
    }
    impl.running = false;
    impl.Close();
    impl.describer.Stop();
}

std::size_t OnvifSearch::describing() const {
    return m_impl->describer.pending();
}

bool OnvifSearch::running() const {
    return m_impl->running;
}

const OnvifSearchCounts& OnvifSearch::counts() const {
    return m_impl->counts;
}

}  // namespace velmora::onvif
