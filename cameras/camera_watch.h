#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cameras/camera_columns.h"
#include "cameras/camera_directory.h"
#include "cameras/camera_list.h"
#include "cameras/card_judging.h"
#include "cameras/flat_index.h"
#include "cameras/onvif_facts.h"
#include "cameras/source_history.h"
#include "protocol/network_cards.h"
#include "protocol/search_packet.h"

namespace velmora {

enum class WatchEventKind : std::uint8_t {
    kAppeared,
    kChanged,
    kLeft,
    kBack,
    kConflict,
    kConflictCleared,
    kOverflow,
    kDirectoryFull,
};
inline constexpr std::size_t kWatchEventKindCount = 8;

// "appeared", "changed", "left", "back", "conflict", "conflict_cleared", "overflow",
// "directory_full".
std::string_view WatchEventName(WatchEventKind kind);

// One field of a camera's row that an answer showed changed, by its JSON key.
struct WatchFieldChange {
    std::string_view key;
    std::string before;
    std::string after;
    bool counts = false;  // before and after are whole numbers, written as such
};

// What a watch saw happen to one camera. Which members mean something depends
// on the kind: the answer and its texts for appeared and back, the changes for
// changed, the flag and its partners for conflict and conflict_cleared.
struct WatchEvent {
    WatchEventKind kind = WatchEventKind::kAppeared;
    MacAddress mac{};
    SearchPacket record;   // the camera's latest answer
    CameraRowTexts texts;  // appeared: the row as a search would list it
    CardIndex card = 0;
    RowFlags flags;
    std::vector<WatchFieldChange> changes;
    // back: how long no answer came; left: how long it had been silent.
    std::chrono::milliseconds silent{0};
    // back: whether the run time shows a restart; unknown when an answer carried none.
    std::optional<bool> restarted;
    std::string_view flag;  // "same_ip", "other_subnet" or "two_cards"
    // same_ip: some of the other cameras with that address (at most
    // kConflictNamed), and how many there are in all.
    std::vector<MacAddress> with;
    std::size_t withCount = 0;
    // same_mac: the addresses the devices answer from.
    std::vector<Ipv4Address> sources;
    // directory_full: the cameras a watch tracks at most.
    std::size_t limit = 0;
    // The protocols the camera was heard by within leftAfter (before it left,
    // for left); empty when the event is about no camera tracked.
    SpokenProtocols spoken;
    // A camera ONVIF gave no MAC of: its endpoint (the MAC is then a key of ours).
    std::string endpoint;
    // appeared, when ONVIF spoke first: what it said.
    std::optional<OnvifFacts> onvif;
};

// An event of this kind about the camera that gave this record.
WatchEvent WatchEventOf(WatchEventKind kind, const SearchPacket& record);

// Where an answer came from: its card, its source address and the search
// request it followed.
struct AnswerOrigin {
    CardIndex card = 0;
    Ipv4Address source{};
    std::uint64_t round = 0;
};

// A conflict names this many partners at most: a flood of MACs on one address
// would otherwise make each line list every camera before it.
inline constexpr std::size_t kConflictNamed = 10;

// How much a watch keeps: without a bound, answers with ever new MACs would
// grow it without end.
struct WatchLimits {
    // Cameras tracked at once; a new MAC past it is turned away, counted.
    std::size_t maxCameras = 100'000;
    // A camera gone this long is forgotten; if it answers again it appears again.
    std::chrono::milliseconds forgetAfter{3'600'000};
};

// The cameras of a site as a watch follows them, keyed by MAC, from a stream
// of answers that are never acknowledged. The clock is given with each call
// (the time since the watch began), so tests step it. Unlike CameraList, a
// camera's row follows its latest answer, and a camera can leave and come back.
class CameraWatch final {
  public:
    using Clock = std::chrono::milliseconds;

    explicit CameraWatch(std::chrono::milliseconds leftAfter, WatchLimits limits = {})
        : m_leftAfter(leftAfter), m_limits(limits) {}

    // The cards searched from, for the other-subnet flag and the cards' names.
    void SetLocalCards(LocalCards cards, std::vector<WatchEvent>& out);
    // One answer, with its card, source and request round, at `answer.at`
    // (the time since the watch began); appends what it showed happened. It
    // is taken, and its flags judged, by the camera directory's rules.
    void TakeAnswer(const SearchPacket& packet, const AnswerOrigin& from, Clock now,
                    std::vector<WatchEvent>& out);
    void TakeAnswer(const DirectoryAnswer& answer, std::vector<WatchEvent>& out) {
        TakeAnswer(answer.record, {answer.card, answer.source, answer.round}, answer.at, out);
    }
    // An answer whose source and round are not known.
    void TakeAnswer(const SearchPacket& packet, CardIndex card, Clock now,
                    std::vector<WatchEvent>& out) {
        TakeAnswer(packet, AnswerOrigin{card, {}, 0}, now, out);
    }
    // An ONVIF device's presence, described or matched again, keyed by the
    // MAC ONVIF gave, else by its endpoint (EndpointKey). An ONVIF-only
    // camera's record is RecordOfOnvif, judged by the rules above; a camera
    // with a Velmora record keeps it: ONVIF only keeps it present.
    void TakeOnvif(const OnvifSighting& sighting, Clock now, std::vector<WatchEvent>& out);
    // Cameras silent for `leftAfter` leave; cards not heard for as long are
    // forgotten (the two-cards flag may clear), and so are cameras gone for
    // `forgetAfter`.
    void Sweep(Clock now, std::vector<WatchEvent>& out);

    // Cameras that appeared, a forgotten one again each time it came back.
    std::size_t seen() const { return m_appearances; }
    std::size_t tracked() const { return m_cameras.size(); }
    std::uint64_t turnedAway() const { return m_turnedAway; }
    std::uint64_t forgotten() const { return m_forgotten; }
    std::size_t present() const { return m_present; }
    std::string_view CardName(CardIndex card) const { return m_judging.Name(card); }

  private:
    struct HeardCard {
        CardIndex card;
        Clock last;
    };
    // What every answer and every sweep reads comes first.
    struct Watched {
        std::uint64_t key = 0;  // MacKey of its MAC
        Clock lastHeard{0};
        bool present = true;
        RowFlags flags;
        CardIndex card = 0;  // of its first answer since it appeared or came back
        std::vector<HeardCard> cards;
        SourceHistory sources;
        SearchPacket record;
        std::size_t number = 0;  // the order it first appeared in, from 0
        Clock leftAt{0};
        // The address group it is in: the address its record had when it
        // joined, which two devices on one MAC do not move back and forth.
        Ipv4Address grouped{};
        // When each protocol last spoke for it, and which ever did: once
        // Velmora's record came, it is the camera's record.
        Clock velmoraHeard{0};
        Clock onvifHeard{0};
        SpokenProtocols spoken;
    };

    // A record by either protocol, after its checks (camera_watch.cpp).
    void TakeRecord(const SearchPacket& packet, const AnswerOrigin& from, Clock now,
                    SourceProtocol protocol, std::vector<WatchEvent>& out);
    // Marks the protocol heard; true when its record is the first of
    // Velmora's for a camera ONVIF described first, which it replaces.
    static bool HearSide(Watched& camera, SourceProtocol protocol, Clock now);
    // An ONVIF presence of a camera with a Velmora record: present, its
    // record, and so its settings, untouched.
    void KeepPresent(std::uint64_t key, Watched& camera, const AnswerOrigin& from, Clock now,
                     std::vector<WatchEvent>& out);
    // The record that replaces an ONVIF stand-in: no change of the camera's.
    void TakeOver(std::uint64_t key, Watched& camera, const SearchPacket& packet, CardIndex card,
                  Clock now, std::vector<WatchEvent>& out);
    bool HeardOnCard(Watched& camera, CardIndex card, Clock now);
    struct OnvifKeyed {
        MacAddress key{};
        bool byEndpoint = false;
    };
    // The MAC ONVIF gave, unless its endpoint is keyed already; else a key
    // of its endpoint not taken by another. None when every try is taken.
    std::optional<OnvifKeyed> OnvifKey(const OnvifFacts& facts) const;
    // The protocols heard for it within leftAfter before `at`.
    SpokenProtocols HeardBy(const Watched& camera, Clock at) const;
    // Fills in the protocols and endpoint of the events from `first` on, as
    // of `now` (a present camera) or its last answer (one gone, or no time).
    void Stamp(std::vector<WatchEvent>& out, std::size_t first, std::optional<Clock> now) const;
    // Whether a new MAC may be tracked; when not, counts it and says once
    // that the directory is full.
    bool RoomForNew(const SearchPacket& packet, std::vector<WatchEvent>& out);
    // Frees the cameras gone for longer than forgetAfter.
    void ForgetGone(Clock now);
    void JoinIpGroup(std::uint64_t key, Watched& camera);
    void LeaveIpGroup(std::uint64_t key, const Watched& camera);
    // Judges the camera's flags again and appends a conflict event per flag
    // that came on, a cleared one per flag that went off.
    void Rejudge(std::uint64_t key, Watched& camera, std::vector<WatchEvent>& out);
    void RejudgeIpGroup(const Ipv4Address& address, std::vector<WatchEvent>& out);
    // A present camera's answer that is not a second device's on its MAC.
    void TakePresent(std::uint64_t key, Watched& camera, const SearchPacket& packet, CardIndex card,
                     Clock now, Clock silent, bool sourceJoined, std::vector<WatchEvent>& out);
    void NameSameIpPartners(std::uint64_t key, const Ipv4Address& address, WatchEvent& event) const;

    std::chrono::milliseconds m_leftAfter;
    WatchLimits m_limits;
    Watched& CameraOf(std::uint64_t key) { return m_cameras[m_byMac.Find(key)]; }
    const Watched& CameraOf(std::uint64_t key) const { return m_cameras[m_byMac.Find(key)]; }

    // In the order they appeared, flat: every answer finds its camera with one
    // probe of the index and the sweep walks them in a row.
    std::vector<Watched> m_cameras;
    FlatIndex m_byMac;  // MacKey -> index in m_cameras
    // The present cameras by address, for the same-IP flag; a set, so that
    // thousands on one address leave in constant time each.
    std::unordered_map<std::uint32_t, std::unordered_set<std::uint64_t>> m_byAddress;
    // The endpoints of the cameras keyed by theirs, by key.
    std::unordered_map<std::uint64_t, std::string> m_endpoints;
    std::size_t m_present = 0;
    std::size_t m_appearances = 0;
    std::uint64_t m_turnedAway = 0;
    std::uint64_t m_forgotten = 0;
    bool m_fullSaid = false;  // since the directory last had room
    CardJudging m_judging;
};

// Whether a camera restarted between two answers `elapsed` apart, by their
// run times: it did when the later one counts clearly less than the earlier
// one plus the time between. Unknown when either answer carries no run time.
std::optional<bool> RunTimeRestarted(const SearchPacket& before, const SearchPacket& after,
                                     std::chrono::milliseconds elapsed);

}  // namespace velmora
