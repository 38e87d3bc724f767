#include "ui/details_dlg.h"

namespace velmora {
namespace {

constexpr QSize kDialogSize{460, 430};
constexpr QRect kHeadingRect{10, 10, 440, 20};
constexpr QRect kTextRect{10, 35, 440, 350};
constexpr QRect kCloseRect{384, 395, 66, 25};

}  // namespace

CDetailsDlg::CDetailsDlg(const QString& heading, const QString& text, QWidget* parent)
    : VelmoraDialog(parent) {
    setObjectName(kDetailsDialogName);
    setWindowTitle(heading);
    setAccessibleName(heading);
    resize(kDialogSize);

    m_heading = new QLabel(heading, this);
    m_heading->setObjectName(kDetailsHeadingName);
    m_heading->setAccessibleName(heading);
    m_heading->setGeometry(kHeadingRect);
    UseAccentColour(*m_heading);

    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(kDetailsTextName);
    m_text->setAccessibleName(heading);
    m_text->setGeometry(kTextRect);
    m_text->setReadOnly(true);
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_text->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_text->setPlainText(text);
    m_heading->setBuddy(m_text);

    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(kCloseButtonName);
    m_close->setAccessibleName(QStringLiteral("Close"));
    m_close->setGeometry(kCloseRect);
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    // The reader starts in the text, ready to select and copy.
    m_text->setFocus();
}

}  // namespace velmora
