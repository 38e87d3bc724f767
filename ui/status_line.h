#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

#include "ui/status_severity.h"

namespace velmora {

// One line of news in a window's bottom row: the latest message wins, its
// details are its tooltip. It draws in the font of the labels beside it and in
// the colour of what the message says; a message too long for the width is cut
// with an ellipsis and shows whole at the head of the tooltip.
class StatusLine final : public QWidget {
    Q_OBJECT

  public:
    explicit StatusLine(QWidget* parent = nullptr);

    // An empty message clears the line and its own part of the tooltip.
    void Show(const QString& message, const QString& details = {},
              StatusSeverity severity = StatusSeverity::kInformation);
    // What stays true between messages (the cards searched), shown in the
    // tooltip below any message's details.
    void setStandingDetails(const QString& details);
    QString message() const { return m_message; }
    QString details() const { return m_details; }
    StatusSeverity severity() const { return m_severity; }
    QString standingDetails() const { return m_standing; }
    // The text as drawn: the message, or its start and an ellipsis.
    QString shownText() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Fit();

    QLabel* m_label;
    QString m_message;
    QString m_details;
    QString m_standing;
    StatusSeverity m_severity = StatusSeverity::kInformation;
};

}  // namespace velmora
