#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "browser/search_answers.h"
#include "cameras/camera_directory.h"
#include "cameras/camera_list.h"

namespace velmora {

// The cameras of one search: the table's rows (one per MAC, the first answer,
// an acknowledgement to each new camera but the first) and the directory of
// every answer, which says what each camera is now. A command line keeps its
// cameras here; the window's table model keeps one and tells its views.
class CameraIntake : public SearchAnswers {
  public:
    // Sends an acknowledgement back out of the card its answer came on.
    using AckSender = std::function<void(const SearchPacket& ack, CardIndex card)>;

    explicit CameraIntake(AckSender sendAck) : m_sendAck(std::move(sendAck)) {}

    // Takes a batch and stages its new rows; `flagsChanged` gets the listed
    // rows whose flags it changed (a second device on a MAC, a second card).
    void Stage(ReceivedAnswers answers, std::uint64_t round, std::chrono::milliseconds at,
               std::vector<std::size_t>& flagsChanged);

    // Takes one ONVIF device and stages it when its MAC is new; `flagsChanged`
    // gets its listed row when it had one (its flags may change).
    void StageOnvif(const OnvifSighting& sighting, std::vector<std::size_t>& flagsChanged);

    void StartSearch() override;
    void SetSearchCards(LocalCards cards) override;
    std::size_t TakeAnswers(ReceivedAnswers answers, std::uint64_t round,
                            std::chrono::milliseconds at) override;
    bool TakeOnvif(const OnvifSighting& sighting) override;

    // The card a camera answered on first, which its requests go out of; 0
    // when never listed. Kept across searches, so that requests sent while a
    // new search refills the table still take the right way.
    CardIndex CardOf(const MacAddress& mac) const;
    // The table's flags with those only the directory can tell (same_mac).
    RowFlags flags(std::size_t row) const;

    const CameraList& cameras() const { return m_cameras; }
    CameraList& rows() { return m_cameras; }
    const CameraDirectory& directory() const { return m_directory; }
    CameraDirectory& directoryToJudge() { return m_directory; }

  private:
    AckSender m_sendAck;
    CameraList m_cameras;
    CameraDirectory m_directory;
    std::unordered_map<std::uint64_t, CardIndex> m_cardByMac;  // of the latest listing
};

}  // namespace velmora
