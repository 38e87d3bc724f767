#include "ui/accessible_names.h"

#include <QLabel>

namespace velmora {
namespace {

// The product's own ASCII texts.
QString Latin1(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void NameControls(QWidget& root, std::span<const AccessibleText> texts) {
    for (const AccessibleText& text : texts) {
        auto* control = root.findChild<QWidget*>(Latin1(text.objectName));
        if (control == nullptr) {
            continue;
        }
        if (!text.name.empty()) {
            control->setAccessibleName(Latin1(text.name));
        }
        if (!text.description.empty()) {
            control->setAccessibleDescription(Latin1(text.description));
        }
        if (text.buddyLabel.empty()) {
            continue;
        }
        if (auto* label = root.findChild<QLabel*>(Latin1(text.buddyLabel))) {
            label->setBuddy(control);
        }
    }
}

}  // namespace velmora
