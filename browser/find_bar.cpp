#include "browser/find_bar.h"

#include <QShortcut>

#include "ui/dark_palette.h"

namespace velmora {

FindBar::FindBar(QWidget& window, CameraFilterModel& shown)
    : m_shown(shown),
      m_field(new QLineEdit(&window)),
      m_label(new QLabel(QStringLiteral("Find:"), &window)),
      m_count(new QLabel(&window)) {
    // A placeholder is no label: it is faint and goes as soon as one types.
    m_label->setObjectName(QStringLiteral("findLabel"));
    m_label->setGeometry(kFindLabelRect);
    m_label->setBuddy(m_field);
    m_field->setObjectName(QStringLiteral("findEdit"));
    m_field->setGeometry(kFindFieldRect);
    m_field->setPlaceholderText(QStringLiteral("Find MAC, IP or version (Ctrl+F)"));
    m_field->setClearButtonEnabled(true);
    ApplyDarkField(*m_field);
    m_count->setObjectName(QStringLiteral("findCountLabel"));
    m_count->setGeometry(kFindCountRect);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), &window);
    QObject::connect(shortcut, &QShortcut::activated, m_field, [field = m_field] {
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    QObject::connect(m_field, &QLineEdit::textChanged, &m_context, [this](const QString& text) {
        m_shown.setFindText(text);
        UpdateCount();
    });
    // The count follows rows that come and go under the filter and in the whole list.
    for (const QAbstractItemModel* model :
         {static_cast<const QAbstractItemModel*>(&m_shown),
          static_cast<const QAbstractItemModel*>(&m_shown.cameras())}) {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_context,
                         [this] { UpdateCount(); });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_context,
                         [this] { UpdateCount(); });
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_context,
                         [this] { UpdateCount(); });
    }
}

void FindBar::UpdateCount() {
    m_count->setText(
        FindCountText(m_shown.filtering(), m_shown.rowCount(), m_shown.cameras().rowCount()));
}

}  // namespace velmora
