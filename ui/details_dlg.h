#pragma once

#include <QLabel>
#include <QLatin1StringView>
#include <QPlainTextEdit>
#include <QPushButton>

#include "ui/velmora_dialog.h"

namespace velmora {

inline constexpr QLatin1StringView kDetailsDialogName{"detailsDialog"};
inline constexpr QLatin1StringView kDetailsHeadingName{"detailsHeading"};
inline constexpr QLatin1StringView kDetailsTextName{"detailsText"};
inline constexpr QLatin1StringView kCloseButtonName{"closeButton"};

// A text to read and copy in the dark look: its heading in the accent colour,
// the text read-only but selectable in a dark field, and Close. Enter and
// Escape do nothing, as in every dialog; Close closes it.
class CDetailsDlg final : public VelmoraDialog {
    Q_OBJECT

  public:
    CDetailsDlg(const QString& heading, const QString& text, QWidget* parent = nullptr);

    QPlainTextEdit* text() const { return m_text; }

  private:
    QLabel* m_heading = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QPushButton* m_close = nullptr;
};

}  // namespace velmora
