#include "commands/list_operation.h"

namespace velmora {

ListOperations::ListOperations(CameraTableModel& model, Launcher& launcher)
    : m_model(model), m_launcher(launcher) {}

void ListOperations::SendListOperation(ListOperation kind,
                                       const std::vector<std::size_t>& selectedRows) {
    if (kind == LST_OP_ALL_CLEAR) {
        m_model.RemoveAllRows();
        return;
    }
    switch (kind) {
        case LST_OP_DELETE:
            // Removing every selected row at once leaves what the walk from the
            // top, restarted after each removal, leaves.
            m_model.RemoveRows(selectedRows);
            return;
        case LST_OP_WEB:
            for (const std::size_t row : selectedRows) {
                m_launcher.OpenWebPage(QString::fromStdString(WebAddressText(m_model.record(row))));
            }
            return;
        default:
            return;
    }
}

}  // namespace velmora
