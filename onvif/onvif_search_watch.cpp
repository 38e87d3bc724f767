// OnvifSearch as a watch uses it: rounds on the watch's cadence, each match
// of a known device a presence without a call, Hello and Bye only hints.
#include "onvif/onvif_search_impl.h"

namespace velmora::onvif {

void OnvifSearch::Impl::ActWatching(IntakeResult&& result) {
    for (OnvifSighting& found : result.found) {
        switch (cache.Match(found)) {
            case MatchVerdict::kDescribe:
                describer.Describe(std::move(found));
                break;
            case MatchVerdict::kPresent:
                emit owner.matched(found);
                break;
            case MatchVerdict::kPastLimit:
                ++counts.pastLimit;
                break;
            case MatchVerdict::kRepeat:
            case MatchVerdict::kWaiting:
                break;
        }
    }
    for (const std::string& endpoint : result.byes) {
        emit owner.byeHeard(QString::fromStdString(endpoint));
    }
    // Anyone on the link can send either: the device is only believed when it
    // answers a Probe of ours, which comes soon.
    if (result.hello || !result.byes.empty()) {
        AddHelloRound();
    }
}

void OnvifSearch::ProbeNow() {
    Impl& impl = *m_impl;
    if (!impl.running || impl.plan.roundWaiting()) {
        return;
    }
    const std::chrono::milliseconds now = impl.Now();
    if (now > impl.timing.forgetAfter) {
        impl.cache.ForgetSilentSince(now - impl.timing.forgetAfter);
    }
    impl.plan.AddRound(now);
    impl.ArmSendTimer();
}

std::size_t OnvifSearch::cached() const {
    return m_impl->cache.size();
}

}  // namespace velmora::onvif
