#pragma once

#include <chrono>
#include <cstddef>
#include <memory>

#include <QObject>

#include "cameras/onvif_facts.h"
#include "onvif/credentials.h"

namespace velmora::onvif {

struct DescribeLimits {
    // Every call of one device together; past it the device is handed on as
    // far as it got, its problem saying so.
    std::chrono::milliseconds timeout{5000};
    std::size_t maxInFlight = 64;  // devices described at once; the rest wait their turn
};

// Asks each device found for what it is, through its device service (the
// XAddr whose host is the address its discovery reply came from, never
// another), with a login where one is needed and known: the open calls
// first (the clock offset, the host name), then the ones behind the login.
// One sighting comes back per device, described as far as it let us.
class DeviceDescriber final : public QObject {
    Q_OBJECT

  public:
    DeviceDescriber(CredentialSource& credentials, DescribeLimits limits = {},
                    QObject* parent = nullptr);
    ~DeviceDescriber() override;

    // `found` carries what discovery read (endpoint, XAddrs, scopes, metadata
    // version), the source address, card, time and round.
    void Describe(OnvifSighting found);
    // Ends every description in flight (connections reset) and drops the queue.
    void Stop();
    std::size_t pending() const;  // in flight plus waiting

  signals:
    void described(const velmora::OnvifSighting& sighting);
    // Nothing left in flight or waiting.
    void drained();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace velmora::onvif
