#include "browser/camera_filter_model.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "cameras/search_summary.h"

namespace velmora {
namespace {

constexpr std::array kFoundIn = {CameraColumn::kMac, CameraColumn::kIp, CameraColumn::kFirmware};

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The column texts are ASCII, so a byte-wise fold is the whole of case; a
// maker's name from ONVIF folds its ASCII letters only.
bool ContainsFolded(std::string_view text, std::string_view lowerNeedle) {
    return std::search(text.begin(), text.end(), lowerNeedle.begin(), lowerNeedle.end(),
                       [](char a, char b) { return Lower(a) == b; }) != text.end();
}

}  // namespace

CameraFilterModel::CameraFilterModel(CameraTableModel& cameras, QObject* parent)
    : QSortFilterProxyModel(parent), m_cameras(cameras) {
    setSourceModel(&m_cameras);
}

void CameraFilterModel::setFindText(const QString& text) {
    std::string needle = text.trimmed().toLower().toStdString();
    if (needle == m_needle) {
        return;
    }
    m_needle = std::move(needle);
    // One layout change for the views, not a removal per run of hidden rows.
    invalidate();
}

bool CameraFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    if (m_needle.empty()) {
        return true;
    }
    const CameraList& list = m_cameras.cameras();
    const auto index = static_cast<std::size_t>(sourceRow);
    const CameraRow& row = list.row(index);
    if (std::any_of(kFoundIn.begin(), kFoundIn.end(), [&](CameraColumn column) {
            return ContainsFolded(row.text(column), m_needle);
        })) {
        return true;
    }
    // What ONVIF said of the maker and model: "axis" keeps that maker's cameras.
    // A site without ONVIF devices pays no look-up per row and keystroke.
    const CameraDirectory& directory = m_cameras.directory();
    if (directory.onvifCount() > 0) {
        const auto [maker, model] =
            directory.OnvifMakerModel(directory.Find(row.record.macAddress()));
        if (ContainsFolded(maker, m_needle) || ContainsFolded(model, m_needle)) {
            return true;
        }
    }
    // The card it answered on: "card-b" keeps the cameras behind that card.
    const auto onCard = [&](CardIndex card) {
        return ContainsFolded(list.CardName(card), m_needle);
    };
    return onCard(row.card) || std::any_of(row.moreCards.begin(), row.moreCards.end(), onCard);
}

QString FindCountText(bool filtering, int shown, int total) {
    if (!filtering) {
        return {};
    }
    return QString::fromStdString(WithThousands(static_cast<std::size_t>(shown)) + " of " +
                                  WithThousands(static_cast<std::size_t>(total)));
}

}  // namespace velmora
