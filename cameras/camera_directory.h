#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cameras/camera_list.h"
#include "cameras/card_judging.h"
#include "cameras/chunked_store.h"
#include "cameras/flat_index.h"
#include "cameras/onvif_facts.h"
#include "cameras/packed_onvif_facts.h"
#include "cameras/source_history.h"
#include "protocol/address_check.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

// Which protocol an answer came by; a second one joins the directory beside
// Velmora's own record, under the same rules.
enum class SourceProtocol : std::uint8_t { kVelmoraRecord, kOnvif };

// The protocols a camera answered by, as bits: most cameras speak one.
class SpokenProtocols final {
  public:
    void Add(SourceProtocol protocol) { m_bits |= Bit(protocol); }
    bool Has(SourceProtocol protocol) const { return (m_bits & Bit(protocol)) != 0; }
    bool velmora() const { return Has(SourceProtocol::kVelmoraRecord); }
    bool onvif() const { return Has(SourceProtocol::kOnvif); }
    bool onvifOnly() const { return onvif() && !velmora(); }

  private:
    static std::uint8_t Bit(SourceProtocol protocol) {
        return static_cast<std::uint8_t>(1U << static_cast<unsigned>(protocol));
    }
    std::uint8_t m_bits = 0;
};

// "velmora", "onvif", in that order: the documents' "sources".
std::vector<std::string_view> SourceNames(SpokenProtocols spoken);

// One answer as it came: the record, when (the caller's clock: the core has
// none), the card it arrived on, the address it came from (0.0.0.0 where not
// known) and the search request it followed (requests sent so far).
struct DirectoryAnswer {
    SearchPacket record;
    std::chrono::milliseconds at{0};
    CardIndex card = 0;
    Ipv4Address source{};
    std::uint64_t round = 0;
    SourceProtocol protocol = SourceProtocol::kVelmoraRecord;
};

// The cards a MAC answered on, the first answer's first, kept inline: nearly
// every camera has one, and a hundred thousand small allocations would cost
// more than the cards.
class HeardCards final {
  public:
    static constexpr std::size_t kMax = 8;
    void Add(CardIndex card);
    std::size_t size() const { return m_count; }
    const CardIndex* begin() const { return m_cards.data(); }
    const CardIndex* end() const { return m_cards.data() + m_count; }

  private:
    std::array<CardIndex, kMax> m_cards{};
    std::uint8_t m_count = 0;
};

// A MAC as the directory knows it: its last answer (the camera now: every
// verdict and every document reads this one), the card of its first answer
// (which its requests go out of), the addresses and cards it answered from.
struct DirectoryCamera {
    DirectoryAnswer last;
    CardIndex firstCard = 0;
    SourceHistory sources;
    HeardCards cards;
    std::size_t answers = 0;
    std::uint32_t nextSameAddress = 0;  // the next camera of its address group, + 1; 0: none
    // What ONVIF said of it, + 1, in the directory's side list; 0: it never
    // spoke ONVIF. Beside, so that a Velmora-only camera pays no strings.
    std::uint32_t onvifFacts = 0;
    SpokenProtocols spoken;
    bool endpointKeyed = false;  // ONVIF gave no MAC: keyed by its endpoint

    // A camera's MAC is its key: every answer it keeps carries the same one.
    MacAddress mac() const { return last.record.macAddress(); }
};

struct DirectoryLimits {
    std::size_t maxCameras = 100'000;
};

enum class DirectoryTake {
    kRejected,  // not a camera's answer (op, magic, a rejected version)
    kNew,       // a MAC not seen before
    kKnown,     // a further answer of a known MAC
    kFull,      // a new MAC past the limit: counted, not kept
};

// What one answer did: its camera's index (npos unless kept), and whether a
// second device on its MAC showed up with it.
struct DirectoryTaken {
    DirectoryTake take = DirectoryTake::kRejected;
    std::size_t index = static_cast<std::size_t>(-1);
    bool sameMacBegan = false;

    friend bool operator==(DirectoryTake kind, const DirectoryTaken& taken) {
        return kind == taken.take;
    }
};

// Every answer of one search, keyed by MAC and bounded: the one place that
// says what a camera is now and which flags it raises. The window's table,
// every command line document and verdict, and the watch read it.
//   same_ip       another camera's last answer carries this one's address
//   same_mac      two source addresses answered for this MAC in overlapping
//                 request rounds (one source giving two records is one
//                 camera; one source on two cards is two_cards)
//   other_subnet  the last answer's address lies outside the subnets of the
//                 card it came on
//   two_cards     the MAC answered on two cards
//   stale_xaddr   its ONVIF XAddrs name another host than the one that replied
// A camera that speaks both protocols is one camera: Velmora's record stays
// its last answer whatever came first, and ONVIF's facts sit beside it. An
// ONVIF-only camera's last answer is the record its facts make.
class CameraDirectory final {
  public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    explicit CameraDirectory(DirectoryLimits limits = {}) : m_limits(limits) {}

    DirectoryTaken Take(const DirectoryAnswer& answer);
    // An ONVIF device, by its MAC when known, else by its endpoint. A device
    // first keyed by its endpoint keeps that key until the next search, even
    // when a later sighting brings its MAC.
    DirectoryTaken TakeOnvif(const OnvifSighting& sighting);
    void Clear();
    void SetLocalCards(LocalCards cards) { m_judging.Set(std::move(cards)); }
    void SetLocalSubnets(std::vector<Ipv4Subnet> subnets);
    const CardJudging& cardJudging() const { return m_judging; }

    // Cameras in the order they first answered.
    std::size_t size() const { return m_cameras.size(); }
    const DirectoryCamera& camera(std::size_t index) const { return m_cameras[index]; }
    const ChunkedStore<DirectoryCamera>& cameras() const { return m_cameras; }
    std::size_t Find(const MacAddress& mac) const;
    const DirectoryCamera* FindCamera(const MacAddress& mac) const;
    // What ONVIF said of a camera, or null when it never spoke ONVIF.
    std::optional<OnvifFacts> onvif(std::size_t index) const;
    // The maker and model ONVIF gave, empty when none: what the find field reads.
    std::pair<std::string_view, std::string_view> OnvifMakerModel(std::size_t index) const;
    // How many cameras ONVIF spoke for.
    std::size_t onvifCount() const { return m_onvif.size(); }
    // New MACs turned away past the limit.
    std::size_t turnedAway() const { return m_turnedAway; }

    RowFlags flags(std::size_t index) const;
    // The other cameras whose last answer carries this address.
    std::vector<MacAddress> MacsAt(const Ipv4Address& address, const MacAddress& except) const;
    // Two devices answering as one MAC: the addresses they answer from (none
    // for npos).
    std::vector<Ipv4Address> SameMacSources(std::size_t index) const;
    // "two devices answer as M: from A and from B", or empty without same_mac.
    std::string SameMacText(std::size_t index) const;
    // Why Velmora's requests must not go to this camera, or empty: two devices
    // on its MAC, or a camera that speaks ONVIF only. Every command and plan
    // asks this before sending.
    std::string RefusalText(std::size_t index) const;
    // The column texts of the camera's last answer.
    CameraRowTexts Texts(std::size_t index) const;

  private:
    void JoinAddress(std::size_t index, std::uint32_t address);
    void LeaveAddress(std::size_t index, std::uint32_t address);
    // Whether the answer came from a further source in rounds another one spans.
    static bool Hear(DirectoryCamera& camera, const DirectoryAnswer& answer);
    void Readdress(std::size_t index, const Ipv4Address& before, const Ipv4Address& now);
    // The camera of an endpoint keyed by it, and the key it has or would get.
    std::pair<MacAddress, std::size_t> EndpointSlot(const std::string& endpoint) const;
    void KeepFacts(DirectoryCamera& camera, const OnvifFacts& facts);

    DirectoryLimits m_limits;
    ChunkedStore<DirectoryCamera> m_cameras;
    FlatIndex m_byMac;  // MacKey -> camera
    // Last-answer address -> the first camera that carries it and how many do;
    // the others chain through DirectoryCamera::nextSameAddress.
    struct AddressGroup {
        std::uint32_t head = 0;  // index + 1
        std::uint32_t count = 0;
    };
    AddressGroup Group(const Ipv4Address& address) const;
    FlatIndex m_byAddress;  // address value -> its group in m_groups
    std::vector<AddressGroup> m_groups;
    ChunkedStore<PackedOnvifFacts, 64> m_onvif;  // grows without copying or doubling
    CardJudging m_judging;
    std::size_t m_turnedAway = 0;
};

// Every camera as it is now, its last answer, in the order they first answered.
std::vector<SearchPacket> CamerasNow(const CameraDirectory& cameras);

// Whether two devices answer as any one MAC.
bool AnySameMac(const CameraDirectory& cameras);

// Every camera and the address its last answer carries.
std::vector<ListedAddress> ListedAddresses(const CameraDirectory& cameras);

}  // namespace velmora
