#include "mac/mac_address_edit.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>

namespace velmora {
namespace {

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Typed text that would be inserted, as opposed to a shortcut or an editing key.
bool IsTypedText(const QKeyEvent& event) {
    const QString text = event.text();
    if (text.isEmpty() ||
        (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
        return false;
    }
    return std::ranges::all_of(text, [](QChar c) { return c.isPrint(); });
}

}  // namespace

MacAddressEdit::MacAddressEdit(QWidget* parent) : QLineEdit(parent) {
    QFont font = this->font();
    font.setFamilies({QStringLiteral("Arial"), QStringLiteral("Liberation Sans"),
                      QStringLiteral("DejaVu Sans Condensed")});
    font.setPointSize(24);
    setFont(font);
    setAlignment(Qt::AlignCenter);
    // '>' shows letters in upper case; ";0" makes '0' the blank of every place.
    setInputMask(QStringLiteral(">HH:HH:HH:HH:HH:HH;0"));
    connect(this, &QLineEdit::inputRejected, this, &MacAddressEdit::refused);
    connect(this, &MacAddressEdit::refused, this, [] { QApplication::beep(); });
}

void MacAddressEdit::keyPressEvent(QKeyEvent* event) {
    // The mask alone would take ':' as a jump to the next pair; the field
    // refuses it like any other character that is not a hexadecimal digit.
    if (IsTypedText(*event) && !std::ranges::all_of(event->text(), IsHexDigit)) {
        event->accept();
        emit refused();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace velmora
