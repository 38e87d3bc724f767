#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

namespace velmora {

// One line of news in a window's bottom row: the latest message wins, its
// details are its tooltip. It draws as the labels beside it (their font and
// colour come from the parent); a message too long for the width is cut with
// an ellipsis and shows whole at the head of the tooltip.
class StatusLine final : public QWidget {
    Q_OBJECT

  public:
    explicit StatusLine(QWidget* parent = nullptr);

    // An empty message clears the line and its own part of the tooltip.
    void Show(const QString& message, const QString& details = {});
    // What stays true between messages (the cards searched), shown in the
    // tooltip below any message's details.
    void setStandingDetails(const QString& details);
    QString message() const { return m_message; }
    QString details() const { return m_details; }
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
};

}  // namespace velmora
