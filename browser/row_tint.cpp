#include "browser/row_tint.h"

#include <QMetaType>
#include <QString>

#include "ui/colours.h"

namespace velmora {
namespace {

// A colour for the background and foreground roles without linking Qt Gui into
// the models: the text converts to a QColor wherever Gui is loaded, which is
// wherever a view asks for it; elsewhere the role stays empty.
QVariant ColourRole(Rgb colour) {
    const int value = (colour.red << 16) | (colour.green << 8) | colour.blue;
    QVariant role{QStringLiteral("#%1").arg(value, 6, 16, QLatin1Char('0'))};
    if (!role.convert(QMetaType(QMetaType::QColor))) {
        return {};
    }
    return role;
}

RowRoles Roles(const RowColours& colours) {
    return {ColourRole(colours.background), ColourRole(colours.text)};
}

}  // namespace

const RowRoles* TintOf(const RowMark* mark, RowFlags flags) {
    static const RowRoles verified = Roles(kVerifiedRow);
    static const RowRoles unverified = Roles(kUnverifiedRow);
    static const RowRoles sameIp = Roles(kSameIpRow);
    static const RowRoles otherSubnet = Roles(kOtherSubnetRow);
    if (mark != nullptr) {
        return mark->verified ? &verified : &unverified;
    }
    // Two devices on one MAC conflict as two on one address do.
    if (flags.sameIp || flags.sameMac) {
        return &sameIp;
    }
    if (flags.otherSubnet) {
        return &otherSubnet;
    }
    return nullptr;
}

}  // namespace velmora
