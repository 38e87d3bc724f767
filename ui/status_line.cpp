#include "ui/status_line.h"

#include <QEvent>
#include <QFontMetrics>

#include "ui/dark_palette.h"

namespace velmora {

StatusLine::StatusLine(QWidget* parent) : QWidget(parent), m_label(new QLabel(this)) {
    m_label->setObjectName(QStringLiteral("statusLineText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The line's own tooltip answers wherever the mouse rests on it.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetTextColour(*m_label, StatusColour(m_severity));
}

void StatusLine::Show(const QString& message, const QString& details, StatusSeverity severity) {
    m_message = message;
    m_details = message.isEmpty() ? QString() : details;
    if (severity != m_severity) {
        m_severity = severity;
        SetTextColour(*m_label, StatusColour(severity));
    }
    Fit();
}

void StatusLine::setStandingDetails(const QString& details) {
    if (details == m_standing) {
        return;
    }
    m_standing = details;
    Fit();
}

QString StatusLine::shownText() const {
    return m_label->text();
}

void StatusLine::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Fit();
}

void StatusLine::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Fit();
    }
}

void StatusLine::Fit() {
    m_label->setGeometry(rect());
    const QString shown = m_label->fontMetrics().elidedText(m_message, Qt::ElideRight,
                                                            m_label->contentsRect().width());
    m_label->setText(shown);
    QString tip = m_details;
    if (shown != m_message) {
        tip = m_message;
        if (!m_details.isEmpty()) {
            tip += QLatin1Char('\n') + m_details;
        }
    }
    if (!m_standing.isEmpty()) {
        tip += (tip.isEmpty() ? QString() : QStringLiteral("\n")) + m_standing;
    }
    setToolTip(tip);
}

}  // namespace velmora
