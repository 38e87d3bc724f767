#include "browser/camera_table_model.h"
#include "cameras/camera_details.h"
#include "protocol/address_text.h"
#include "protocol/qt_text.h"

// The camera table's tooltips: why an update failed, the cards a camera
// answers on, and what each of its row's flags means.
namespace velmora {

QString CameraTableModel::CardsText(std::size_t row) const {
    QStringList names;
    for (const CardIndex card : m_cameras.CardsOf(row)) {
        const std::string_view name = m_cameras.CardName(card);
        names.append(name.empty() ? QStringLiteral("card %1").arg(card) : QStringFromUtf8(name));
    }
    return names.join(QStringLiteral(", "));
}

QString CameraTableModel::ToolTip(const QModelIndex& index) const {
    const auto rowIndex = static_cast<std::size_t>(index.row());
    QString tip;
    // Why an update failed says more about this cell than the row's flags.
    if (!m_updateReasons.empty() && columnAt(index.column()) == CameraColumn::kUpdate) {
        const auto found =
            m_updateReasons.find(MacKey(m_cameras.row(rowIndex).record.macAddress()));
        if (found != m_updateReasons.end()) {
            tip = found->second;
        }
    }
    if (tip.isEmpty()) {
        tip = FlagsToolTip(rowIndex);
    }
    if (columnAt(index.column()) == CameraColumn::kMac) {
        const QString card = QString(CardToolTip(rowIndex) + OnvifToolTip(rowIndex)).trimmed();
        if (!card.isEmpty()) {
            tip = tip.isEmpty() ? card : card + QLatin1Char('\n') + tip;
        }
    }
    const RowMark* mark = rowMark(rowIndex);
    if (mark == nullptr || mark->text.empty()) {
        return tip;
    }
    // The outcome is the newest word on the camera, so it leads.
    QString lead = QString::fromStdString(mark->text);
    if (!tip.isEmpty()) {
        lead += QLatin1Char('\n') + tip;
    }
    return lead;
}

QString CameraTableModel::CardToolTip(std::size_t row) const {
    const QString cards = CardsText(row);
    return cards.isEmpty() ? QString() : QStringLiteral("On ") + cards;
}

QString CameraTableModel::OnvifToolTip(std::size_t row) const {
    const std::optional<OnvifFacts> facts =
        m_directory.onvif(m_directory.Find(m_cameras.row(row).record.macAddress()));
    if (!facts) {
        return {};
    }
    return QStringFromUtf8(OnvifFactsText(*facts)).trimmed().prepend(QLatin1Char('\n'));
}

QString CameraTableModel::FlagsToolTip(std::size_t row) const {
    const RowFlags flags = this->flags(row);
    QStringList lines;
    if (flags.sameMac) {
        const std::size_t known = m_directory.Find(m_cameras.row(row).record.macAddress());
        QStringList sources;
        for (const Ipv4Address& source : m_directory.SameMacSources(known)) {
            sources.append(QStringFromLatin1(FormatDottedAddress(source)));
        }
        lines.append(QStringLiteral("Two devices answer with this MAC: from ") +
                     sources.join(QStringLiteral(" and from ")));
    }
    if (flags.sameIp) {
        QStringList macs;
        for (const MacAddress& mac : m_cameras.SameIpMacs(row)) {
            macs.append(QStringFromLatin1(FormatMacColumn(mac)));
        }
        macs.sort();
        lines.append(QStringLiteral("Same IP address as ") + macs.join(QStringLiteral(", ")));
    }
    if (flags.otherSubnet) {
        QStringList subnets;
        for (const Ipv4Subnet& subnet : m_cameras.SubnetsJudging(row)) {
            subnets.append(QStringFromLatin1(subnet.text()));
        }
        const std::string_view card = m_cameras.CardName(m_cameras.row(row).card);
        lines.append(card.empty()
                         ? QStringLiteral("Outside this PC's subnets: ") +
                               subnets.join(QStringLiteral(", "))
                         : QStringLiteral("Outside the subnets of %1: %2")
                               .arg(QStringFromUtf8(card), subnets.join(QStringLiteral(", "))));
    }
    if (flags.twoCards) {
        lines.append(QStringLiteral("Answers on two cards (%1): both reach one network; its "
                                    "requests go out of the first")
                         .arg(CardsText(row)));
    }
    if (lines.isEmpty()) {
        return {};
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace velmora
