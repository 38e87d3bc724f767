#pragma once

namespace velmora {

// A cell whose data under this role is true draws its text bold (the MAC of a
// camera new since the previous search). Qt::UserRole + 40, spelled without Qt
// so that the models and the look share it.
inline constexpr int kBoldTextRole = 0x0100 + 40;

}  // namespace velmora
