#include "commands/list_operation.h"

#include <QStringList>

namespace velmora {
namespace {

QString NoWebBrowserMessage(const QStringList& addresses) {
    const QString lead = addresses.size() == 1
                             ? QStringLiteral("Open this address in a browser:")
                             : QStringLiteral("Open these addresses in a browser:");
    return QStringLiteral("No web browser is set up on this PC. ") + lead + QLatin1Char('\n') +
           addresses.join(QLatin1Char('\n'));
}

}  // namespace

ListOperations::ListOperations(CameraTableModel& model, Launcher& launcher, CommandPrompts& prompts)
    : m_model(model), m_launcher(launcher), m_prompts(prompts) {}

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
            OpenWebPages(selectedRows);
            return;
        default:
            return;
    }
}

void ListOperations::OpenWebPages(const std::vector<std::size_t>& rows) {
    if (rows.empty()) {
        return;
    }
    QStringList addresses;
    for (const std::size_t row : rows) {
        addresses << QString::fromStdString(WebAddressText(m_model.record(row)));
    }
    // Without a browser the desktop's opener fails where nobody sees it; the
    // operator gets the addresses to open elsewhere instead.
    if (!m_launcher.WebBrowserSetUp()) {
        m_prompts.ShowTextToCopy(NoWebBrowserMessage(addresses));
        return;
    }
    for (const QString& address : addresses) {
        m_launcher.OpenWebPage(address);
    }
}

}  // namespace velmora
