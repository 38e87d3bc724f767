#include "browser/camera_intake.h"

namespace velmora {

void CameraIntake::Stage(ReceivedAnswers answers, std::uint64_t round, std::chrono::milliseconds at,
                         std::vector<std::size_t>& flagsChanged) {
    std::vector<SearchPacket>& packets = answers.packets;
    std::vector<std::size_t> sameMacBegan;
    for (std::size_t i = 0; i < packets.size(); ++i) {
        SearchPacket& packet = packets[i];
        const CardIndex card = i < answers.cards.size() ? answers.cards[i] : 0;
        const Ipv4Address source = i < answers.sources.size() ? answers.sources[i] : Ipv4Address{};
        if (const DirectoryTaken taken = m_directory.Take({packet, at, card, source, round});
            taken.sameMacBegan) {
            sameMacBegan.push_back(taken.index);
        }
        const IntakeVerdict verdict = m_cameras.AcceptAnswer(packet, card);
        if (verdict == IntakeVerdict::kRejected) {
            continue;
        }
        m_cardByMac[MacKey(packet.macAddress())] = card;
        if (Acknowledges(verdict) && m_sendAck) {
            m_sendAck(packet, card);
        }
    }
    for (const std::size_t row : m_cameras.TakeRowsOnNewCards()) {
        flagsChanged.push_back(row);
    }
    for (const std::size_t row : m_cameras.TakeJoinedRows()) {
        flagsChanged.push_back(row);
    }
    for (const std::size_t known : sameMacBegan) {
        if (const std::size_t row = m_cameras.FindByMac(m_directory.camera(known).mac());
            row != CameraList::npos) {
            flagsChanged.push_back(row);
        }
    }
}

void CameraIntake::StageOnvif(const OnvifSighting& sighting,
                              std::vector<std::size_t>& flagsChanged) {
    const DirectoryTaken taken = m_directory.TakeOnvif(sighting);
    if (taken.index == CameraDirectory::npos) {
        return;
    }
    const DirectoryCamera& camera = m_directory.camera(taken.index);
    if (camera.spoken.onvifOnly() &&
        m_cameras.AcceptOnvif(camera.last.record, m_directory.Texts(taken.index), sighting.card) !=
            IntakeVerdict::kRejected) {
        m_cardByMac[MacKey(camera.mac())] = sighting.card;
    } else if (const std::size_t row = m_cameras.FindByMac(camera.mac()); row != CameraList::npos) {
        if (!camera.spoken.onvifOnly()) {
            m_cameras.setText(row, CameraColumn::kSource,
                              std::string(FormatSourceCell(true, true)));
        }
        flagsChanged.push_back(row);
    }
    for (const std::size_t row : m_cameras.TakeRowsOnNewCards()) {
        flagsChanged.push_back(row);
    }
}

bool CameraIntake::TakeOnvif(const OnvifSighting& sighting) {
    std::vector<std::size_t> flagsChanged;
    StageOnvif(sighting, flagsChanged);
    return m_cameras.CommitStaged() > 0;
}

void CameraIntake::StartSearch() {
    m_directory.Clear();
    m_cameras.Clear();
}

void CameraIntake::SetSearchCards(LocalCards cards) {
    m_directory.SetLocalCards(cards);
    m_cameras.SetLocalCards(std::move(cards));
}

std::size_t CameraIntake::TakeAnswers(ReceivedAnswers answers, std::uint64_t round,
                                      std::chrono::milliseconds at) {
    std::vector<std::size_t> flagsChanged;
    Stage(std::move(answers), round, at, flagsChanged);
    return m_cameras.CommitStaged();
}

CardIndex CameraIntake::CardOf(const MacAddress& mac) const {
    const auto found = m_cardByMac.find(MacKey(mac));
    return found != m_cardByMac.end() ? found->second : 0;
}

RowFlags CameraIntake::flags(std::size_t row) const {
    RowFlags flags = m_cameras.flags(row);
    const std::size_t known = m_directory.Find(m_cameras.row(row).record.macAddress());
    if (known != CameraDirectory::npos) {
        const RowFlags judged = m_directory.flags(known);
        flags.sameMac = judged.sameMac;
        flags.staleXaddr = judged.staleXaddr;
    }
    return flags;
}

}  // namespace velmora
