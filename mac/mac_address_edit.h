#pragma once

#include <QLineEdit>

namespace velmora {

// The MAC input field: twelve hexadecimal places in six pairs with fixed ':'
// between them, letters shown in upper case, emptied places showing '0', the
// text centred in Arial at 24 points. Typing overwrites; the text always
// keeps its 17 characters.
class MacAddressEdit final : public QLineEdit {
    Q_OBJECT

  public:
    explicit MacAddressEdit(QWidget* parent = nullptr);

    // All 17 characters as shown. text() would drop every '0', typed ones
    // included, since '0' is also what an empty place shows.
    QString macText() const { return displayText(); }

  signals:
    // A character was refused and nothing changed; the operator hears a beep.
    void refused();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace velmora
