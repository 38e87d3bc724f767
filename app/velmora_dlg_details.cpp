// MORE's entries as the window runs them: the details of the selected camera.
#include <QItemSelectionModel>

#include "app/velmora_dlg.h"
#include "cameras/camera_details.h"
#include "protocol/qt_text.h"
#include "ui/details_dlg.h"

namespace velmora {

void CVelmoraDlg::OnMoreCommand(MoreCommand command) {
    switch (command) {
        case MoreCommand::kDetails:
            ShowDetails();
            return;
    }
}

std::optional<std::size_t> CVelmoraDlg::DetailsRow() const {
    const QTableView* table = m_controls.table();
    const QModelIndex current = table->currentIndex();
    if (current.isValid() && table->selectionModel()->isRowSelected(current.row())) {
        return static_cast<std::size_t>(m_shown.mapToSource(current).row());
    }
    const std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty()) {
        return std::nullopt;
    }
    return rows.front();
}

void CVelmoraDlg::ShowDetails() {
    const std::optional<std::size_t> row = DetailsRow();
    if (!row) {
        m_prompter.ShowMessage(QStringLiteral("Select a camera first."));
        return;
    }
    const CameraRow& listed = m_model.cameras().row(*row);
    // The camera now is its last answer; the number and the UPDATE cell are the table's own.
    CameraRowTexts texts = listed.texts;
    const CameraDirectory& directory = m_model.directory();
    const std::size_t known = directory.Find(listed.record.macAddress());
    if (known != CameraDirectory::npos) {
        texts = directory.Texts(known);
        texts[static_cast<std::size_t>(CameraColumn::kNumber)] = listed.text(CameraColumn::kNumber);
        texts[static_cast<std::size_t>(CameraColumn::kUpdate)] = m_model.UpdateCellText(*row);
    }
    const std::optional<OnvifFacts> onvif = directory.onvif(known);
    const std::string text =
        CameraDetailsText(VisibleColumns(m_options.adminMode), texts, m_model.flags(*row),
                          m_model.rowMark(*row), onvif ? &*onvif : nullptr);
    auto* dialog =
        new CDetailsDlg(QStringLiteral("Details of camera ") +
                            QStringFromLatin1(FormatMacColumn(listed.record.macAddress())),
                        QString::fromStdString(text), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
}

}  // namespace velmora
