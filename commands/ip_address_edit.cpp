#include "commands/ip_address_edit.h"

#include <QRegularExpression>
#include <QRegularExpressionValidator>

namespace velmora {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QLineEdit(parent) {
    static const QString part = QStringLiteral("(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])?");
    const QRegularExpression address(QStringLiteral("^(") + part + QStringLiteral("\\.){0,3}") +
                                     part + QStringLiteral("$"));
    setValidator(new QRegularExpressionValidator(address, this));
    setMaxLength(15);
    setAlignment(Qt::AlignCenter);
}

}  // namespace velmora
