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

    // An empty message clears the line and its tooltip.
    void Show(const QString& message, const QString& details = {});
    QString message() const { return m_message; }
    QString details() const { return m_details; }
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
};

}  // namespace velmora
