#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QAbstractTableModel>
#include <QStringList>

#include "browser/camera_intake.h"
#include "browser/search_answers.h"
#include "cameras/camera_columns.h"
#include "cameras/camera_directory.h"
#include "cameras/camera_list.h"
#include "cameras/row_mark.h"
#include "net/answer_share.h"
#include "protocol/search_packet.h"

namespace velmora {

// The camera table: one row per camera, by value. Intake and column texts come
// from the core; this class only tells views what changed.
class CameraTableModel final : public QAbstractTableModel, public SearchAnswers {
    Q_OBJECT

  public:
    // Sends an acknowledgement back out of the card its answer came on.
    using AckSender = CameraIntake::AckSender;

    CameraTableModel(bool adminMode, AckSender sendAck, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Intake of one answer, or of a batch in arrival order; views hear of the
    // new rows once per batch.
    // `cards[i]` is the card packets[i] came on; without cards none is known.
    void OnPacketReceived(const SearchPacket& packet, CardIndex card = 0);
    void OnPacketsReceived(std::vector<SearchPacket> packets, std::vector<CardIndex> cards = {});
    // A batch as the receiver gave it, with the request it followed and the
    // time since the search began: every answer also goes to the directory.
    void OnAnswersReceived(ReceivedAnswers answers, std::uint64_t round = 0,
                           std::chrono::milliseconds at = {});

    // A search's answers, as the search cycle hands them over.
    void StartSearch() override { RemoveAllRows(); }
    void SetSearchCards(LocalCards cards) override { setLocalCards(std::move(cards)); }
    std::size_t TakeAnswers(ReceivedAnswers answers, std::uint64_t round,
                            std::chrono::milliseconds at) override;
    bool TakeOnvif(const OnvifSighting& sighting) override;

    // The subnets of this PC's interfaces; rows outside all of them get the
    // other-subnet tint. An empty list clears it.
    void setLocalSubnets(std::vector<Ipv4Subnet> subnets);
    // The cards searched from: each row is judged by its own card's subnets.
    void setLocalCards(LocalCards cards);
    // The card a listed camera answered on first, which its requests go out
    // of; 0 when it is not listed now. A camera listed in an earlier search
    // keeps its card until a search lists it again, so that requests sent
    // while a new search refills the table still take the right way.
    CardIndex CardOf(const MacAddress& mac) const;
    // "card-a", or "card-a, card-b" for a camera on two cards.
    QString CardsText(std::size_t row) const;

    void RemoveAllRows();
    void RemoveRows(std::vector<std::size_t> rows);
    // Sorts the rows by the column's sort key; views keep their selection and
    // current row on the same cameras.
    void sort(int section, Qt::SortOrder order = Qt::AscendingOrder) override;

    bool adminMode() const { return m_adminMode; }
    CameraColumn columnAt(int section) const;
    const CameraList& cameras() const { return m_cameras; }
    const CameraIntake& intake() const { return m_intake; }
    // Every answer of the search: what each camera is now, and its flags.
    const CameraDirectory& directory() const { return m_directory; }
    // The table's flags with those only the directory can tell (same_mac).
    RowFlags flags(std::size_t row) const;
    SearchPacket& record(std::size_t row) { return m_cameras.record(row); }
    // The UPDATE cell's text and, for a Fail, why: shown as the cell's tooltip.
    void setUpdateText(std::size_t row, const std::string& text, const QString& reason = {});
    void setHeaderTitle(int section, const QString& title);

    // Each camera's outcome of the last command, by MacKey: it tints the row
    // and leads its tooltip. Replaces every mark; an empty map clears them.
    // A mark stays with its camera when rows move, go, or come back in a new
    // search; the caller clears the marks at the next command.
    void setRowMarks(std::unordered_map<std::uint64_t, RowMark> marks);
    // The cameras new since the previous search, by MacKey: their MAC cell is
    // drawn bold (kBoldTextRole) until the next search replaces them.
    void setNewSinceLastSearch(std::unordered_set<std::uint64_t> macs);
    // The mark of a row, or null.
    const RowMark* rowMark(std::size_t row) const;
    // The UPDATE cell as shown: the last outcome's words, or the update's own text.
    std::string UpdateCellText(std::size_t row) const;

  private:
    void ApplyOrder(const std::vector<std::size_t>& order);
    // Tells views that these rows' tint and tooltip changed.
    void EmitTintChanged(std::vector<std::size_t> rows);
    QString FlagsToolTip(std::size_t row) const;
    QString CardToolTip(std::size_t row) const;
    // What ONVIF said of the camera, a line each, led by a line break; empty
    // for a camera that never spoke it.
    QString OnvifToolTip(std::size_t row) const;
    QString ToolTip(const QModelIndex& index) const;

    bool m_adminMode;
    CameraIntake m_intake;
    // The intake's parts, under the names the model's code reads them by.
    CameraList& m_cameras = m_intake.rows();
    CameraDirectory& m_directory = m_intake.directoryToJudge();
    QStringList m_titles;
    // By camera, so that the reason stays with its camera when rows move.
    std::unordered_map<std::uint64_t, QString> m_updateReasons;
    std::unordered_set<std::uint64_t> m_newMacs;
    std::unordered_map<std::uint64_t, RowMark> m_marks;  // by MacKey, listed or not
};

}  // namespace velmora
