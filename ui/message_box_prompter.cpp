#include "ui/message_box_prompter.h"

#include <QFileDialog>
#include <QMessageBox>

namespace velmora {

void MessageBoxPrompter::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Velmora"), text, QMessageBox::Ok,
                    m_window.data());
    box.exec();
}

QString MessageBoxPrompter::PickFirmwareFile() {
    return QFileDialog::getOpenFileName(m_window.data(), {}, {},
                                        QStringLiteral("System Files(*.bin) (*.bin)"));
}

}  // namespace velmora
