#pragma once

#include <QLineEdit>

namespace velmora {

// The IP address field: a line edit that takes only a dotted address whose
// parts are 0 to 255 (a part may be left empty, which reads as 0).
class IpAddressEdit final : public QLineEdit {
    Q_OBJECT

  public:
    explicit IpAddressEdit(QWidget* parent = nullptr);
};

}  // namespace velmora
