#include "cameras/sort_state.h"

namespace velmora {

bool SortState::Click(int section, CameraColumn column) {
    if (column == CameraColumn::kUpdate) {
        return false;
    }
    m_ascending = section == m_column ? !m_ascending : true;
    m_column = section;
    return true;
}

bool SortState::CarriesMark(CameraColumn column) {
    return column >= CameraColumn::kFirmware && column <= CameraColumn::kRunTime;
}

std::string SortState::Title(int section, CameraColumn column, std::string_view title) const {
    std::string text;
    if (CarriesMark(column) && section == m_column) {
        text = m_ascending ? "+ " : "- ";
    }
    text += title;
    return text;
}

}  // namespace velmora
