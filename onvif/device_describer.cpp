#include "onvif/device_describer.h"

#include <cstdint>
#include <deque>
#include <map>
#include <utility>

#include <QDateTime>
#include <QElapsedTimer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include "net/neighbour_table.h"
#include "onvif/device_description.h"
#include "onvif/soap_http.h"

namespace velmora::onvif {
namespace {

// The neighbour table is read at most this often while a batch is described.
constexpr qint64 kNeighbourTableAgeMs = 1000;

struct LaterDelete {
    void operator()(QObject* object) const { object->deleteLater(); }
};

DescribeEnvironment SystemEnvironment() {
    return {[] { return static_cast<std::int64_t>(QDateTime::currentSecsSinceEpoch()); },
            [](std::size_t count) {
                std::string bytes(count, '\0');
                for (char& byte : bytes) {
                    byte = static_cast<char>(QRandomGenerator::system()->generate() & 0xff);
                }
                return bytes;
            }};
}

}  // namespace

struct DeviceDescriber::Impl {
    struct Active {
        DeviceDescription machine;
        std::unique_ptr<SoapHttp, LaterDelete> http;
        std::unique_ptr<QTimer, LaterDelete> deadline;
    };

    DeviceDescriber& q;
    CredentialSource& credentials;
    DescribeLimits limits;
    std::map<std::uint64_t, Active> active;
    std::deque<OnvifSighting> waiting;
    std::uint64_t nextId = 0;
    std::vector<NeighbourEntry> neighbours;
    QElapsedTimer neighboursRead;

    void Pump();
    void StartOne(OnvifSighting found);
    void Act(std::uint64_t id, DescribeStep step);
    void Complete(std::uint64_t id);
    std::optional<MacAddress> NeighbourMac(const Ipv4Address& source);
};

std::optional<MacAddress> DeviceDescriber::Impl::NeighbourMac(const Ipv4Address& source) {
    if (!neighboursRead.isValid() || neighboursRead.elapsed() > kNeighbourTableAgeMs) {
        neighbours = ReadNeighbourTable();
        neighboursRead.start();
    }
    for (const NeighbourEntry& entry : neighbours) {
        if (entry.address == source && entry.mac && !entry.failed && !entry.incomplete) {
            return entry.mac;
        }
    }
    return std::nullopt;
}

void DeviceDescriber::Impl::Pump() {
    while (active.size() < limits.maxInFlight && !waiting.empty()) {
        OnvifSighting found = std::move(waiting.front());
        waiting.pop_front();
        StartOne(std::move(found));
    }
}

void DeviceDescriber::Impl::StartOne(OnvifSighting found) {
    const std::uint64_t id = ++nextId;
    const auto mac = NeighbourMac(found.source);
    auto [slot, added] = active.try_emplace(
        id, Active{DeviceDescription(std::move(found), mac, limits.timeout, SystemEnvironment()),
                   std::unique_ptr<SoapHttp, LaterDelete>(new SoapHttp),
                   std::unique_ptr<QTimer, LaterDelete>(new QTimer)});
    Active& device = slot->second;
    QObject::connect(device.http.get(), &SoapHttp::finished, &q,
                     [this, id](const SoapHttpResult& result) {
                         const auto at = active.find(id);
                         if (at != active.end()) {
                             Act(id, at->second.machine.OnResult(result));
                         }
                     });
    device.deadline->setSingleShot(true);
    QObject::connect(device.deadline.get(), &QTimer::timeout, &q, [this, id] {
        const auto at = active.find(id);
        if (at != active.end()) {
            at->second.machine.TimedOut();
            Complete(id);
        }
    });
    device.deadline->start(limits.timeout);
    Act(id, device.machine.Begin());
}

void DeviceDescriber::Impl::Act(std::uint64_t id, DescribeStep step) {
    Active& device = active.at(id);
    if (step.kind == DescribeStep::Kind::kDone) {
        Complete(id);
    } else if (step.kind == DescribeStep::Kind::kSend) {
        const DeviceServiceUrl& service = device.machine.service();
        const auto left = std::max(1, device.deadline->remainingTime());
        device.http->Start({service.host, service.port, service.target,
                            std::string("http://www.onvif.org/ver10/device/wsdl/")
                                .append(DeviceCallName(step.call)),
                            std::move(step.body), std::move(step.authorization),
                            std::chrono::milliseconds(left)});
    } else {
        // The answer may come at once or later, on another turn of the loop; it
        // is taken on a turn of its own, and dropped once the device is done.
        // The device's time stands still meanwhile: a keyring that takes its
        // own 5 s to answer must not end the description as a time-out. A
        // source that never answers still cannot hold the device for good.
        const int left = std::max(1, device.deadline->remainingTime());
        constexpr int kLoginWaitMs = 6000;  // the keyring's own bound, and some
        device.deadline->start(left + kLoginWaitMs);
        QPointer<DeviceDescriber> self(&q);
        credentials.Lookup(
            device.machine.lookupMac(), [self, id, left](std::optional<Credential> login) {
                if (!self) {
                    return;
                }
                QMetaObject::invokeMethod(
                    self.data(),
                    [self, id, left, login = std::move(login)]() mutable {
                        Impl& impl = *self->m_impl;
                        const auto found = impl.active.find(id);
                        if (found != impl.active.end()) {
                            found->second.deadline->start(left);
                            impl.Act(id, found->second.machine.OnCredential(std::move(login)));
                        }
                    },
                    Qt::QueuedConnection);
            });
    }
}

void DeviceDescriber::Impl::Complete(std::uint64_t id) {
    const auto found = active.find(id);
    found->second.http->Abort();
    found->second.deadline->stop();
    const bool refused = found->second.machine.refused();
    const auto mac = found->second.machine.lookupMac();
    const OnvifSighting sighting = found->second.machine.sighting();
    active.erase(found);
    if (refused) {
        credentials.Refused(mac);
    }
    emit q.described(sighting);
    Pump();
    if (active.empty() && waiting.empty()) {
        emit q.drained();
    }
}

DeviceDescriber::DeviceDescriber(CredentialSource& credentials, DescribeLimits limits,
                                 QObject* parent)
    : QObject(parent),
      m_impl(std::make_unique<Impl>(Impl{*this, credentials, limits, {}, {}, 0, {}, {}})) {}

DeviceDescriber::~DeviceDescriber() {
    Stop();
}

void DeviceDescriber::Describe(OnvifSighting found) {
    m_impl->waiting.push_back(std::move(found));
    m_impl->Pump();
}

void DeviceDescriber::Stop() {
    for (auto& [id, device] : m_impl->active) {
        device.http->Abort();
        device.deadline->stop();
    }
    m_impl->active.clear();
    m_impl->waiting.clear();
}

std::size_t DeviceDescriber::pending() const {
    return m_impl->active.size() + m_impl->waiting.size();
}

}  // namespace velmora::onvif
