#include "browser/velmora_dlg.h"

#include <QHeaderView>
#include <QScreen>
#include <algorithm>

#include "browser/camera_table_view.h"
#include "browser/main_window_layout.h"
#include "browser/main_window_look.h"
#include "browser/sort_header.h"
#include "browser/window_labels.h"
#include "ui/enter_escape_filter.h"

namespace velmora {
namespace {

constexpr int kSearchTimerId = 100;
constexpr int kStopTimerId = 200;

QString ToQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

CVelmoraDlg::CVelmoraDlg(WindowOptions options, Prompter& prompter, QWidget* parent)
    : QDialog(parent),
      m_options(std::move(options)),
      m_prompter(prompter),
      m_sender(m_options.source),
      m_model(m_options.adminMode, [this](const SearchPacket& ack) { SendAcknowledgement(ack); }),
      m_cycle(m_sender, m_model, m_options.timing),
      m_controls(*this) {
    InitDialog();
    ConnectControls();
}

CVelmoraDlg::~CVelmoraDlg() {
    // The receive thread ends before anything it hands answers to is released.
    m_cycle.Shutdown();
    m_controls.table()->setModel(nullptr);
}

void CVelmoraDlg::InitDialog() {
    setWindowTitle(ToQString(kMainWindowTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    ApplyDialogFont(*this);
    new EnterEscapeFilter(*this);

    // The outer size is corrected once the frame is known.
    setFixedSize(kMainWindowWidth, kMainWindowHeight);
    if (const QScreen* screen = this->screen()) {
        move(screen->geometry().topLeft());
    }
    m_controls.button(IDC_REBOOT)->setEnabled(false);
    m_controls.button(IDC_NTSC_PAL)->hide();
    if (!m_options.adminMode) {
        m_controls.button(IDC_AUTO_IP)->hide();
        m_controls.button(IDC_MAC)->hide();
    }
    for (int id = IDC_START; id <= IDC_FACTORY; ++id) {
        m_controls.button(static_cast<ControlId>(id))->setAutoDefault(false);
    }
    m_controls.progress()->setTextVisible(false);
    m_controls.versionLabel()->setText(
        QString::fromStdString(VersionLabelText(VELMORA_VERSION_TEXT)));
    SetUpCameraTable(*m_controls.table(), m_model);

    if (const TransportError error = m_sender.OpenSendSocket()) {
        // The window stays usable for everything but sending.
        m_prompter.ShowMessage(QString::fromStdString(*error));
        return;
    }
    m_controls.progress()->setRange(0, kProgressRange);
    m_controls.progress()->setValue(0);
    ApplyMainWindowLook(*this, m_controls);
    EnableCommandButtons(false);
    m_controls.modeLabel()->setText(ToQString(ModeLabelText(m_options.adminMode)));
}

void CVelmoraDlg::ConnectControls() {
    for (int id = IDC_START; id <= IDC_FACTORY; ++id) {
        QPushButton* button = m_controls.button(static_cast<ControlId>(id));
        if (id == IDC_BROWSE) {
            connect(button, &QPushButton::clicked, this, &CVelmoraDlg::OnBrowseButton);
        } else {
            connect(button, &QPushButton::clicked, this, [this, id] { OnCommandButton(id); });
        }
    }
    connect(m_controls.table()->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CVelmoraDlg::OnColumnClick);
    connect(&m_cycle, &SearchCycle::searchStarted, this, &CVelmoraDlg::OnSearchStarted);
    connect(&m_cycle, &SearchCycle::stopRequested, this, &CVelmoraDlg::OnStopRequested);
    connect(&m_cycle, &SearchCycle::searchEnded, this, &CVelmoraDlg::OnSearchEnded);
    connect(&m_cycle, &SearchCycle::progressChanged, m_controls.progress(),
            &QProgressBar::setValue);
    connect(&m_cycle, &SearchCycle::messageRaised, this,
            [this](const QString& message) { m_prompter.ShowMessage(message); });
}

void CVelmoraDlg::OnCommandButton(int id) {
    switch (id) {
        case IDC_START:
            m_cycle.StartAction();
            break;
        case IDC_ALL_CLEAR:
            m_model.RemoveAllRows();
            break;
        case IDC_DELETE:
            m_model.RemoveRows(SelectedRows());
            break;
        // Commands on the selected cameras come with their dispatch; until
        // then these buttons do nothing.
        case IDC_IP_CHANGE:
        case IDC_UPDATE:
        case IDC_WEB:
        case IDC_DHCP:
        case IDC_REBOOT:
        case IDC_AUTO_IP:
        case IDC_MAC:
        case IDC_FACTORY:
            break;
        // Hidden and without an action.
        case IDC_NTSC_PAL:
        default:
            break;
    }
}

void CVelmoraDlg::OnTimer(int id) {
    if (id == kSearchTimerId) {
        m_cycle.OnSearchTimer();
    } else if (id == kStopTimerId) {
        m_cycle.OnStopTimer();
    }
}

void CVelmoraDlg::OnColumnClick(int section) {
    SortByColumnClick(m_model, m_sortState, section);
}

void CVelmoraDlg::OnBrowseButton() {
    const QString path = m_prompter.PickFirmwareFile();
    if (!path.isEmpty()) {
        m_controls.firmwarePath()->setText(path);
    }
}

void CVelmoraDlg::EnableCommandButtons(bool enable) {
    for (const ControlId id : kCommandButtons) {
        m_controls.button(id)->setEnabled(enable);
    }
}

void CVelmoraDlg::BringToFront() {
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

std::vector<std::size_t> CVelmoraDlg::SelectedRows() const {
    std::vector<std::size_t> rows;
    for (const QModelIndex& index : m_controls.table()->selectionModel()->selectedRows()) {
        rows.push_back(static_cast<std::size_t>(index.row()));
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CVelmoraDlg::done(int result) {
    // Closing ends the search at once: no timer and no receiver outlive the window.
    m_cycle.Shutdown();
    QDialog::done(result);
}

void CVelmoraDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitOuterSize();
}

void CVelmoraDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The window manager tells the frame's size late; the outer size is what is fixed.
    FitOuterSize();
}

void CVelmoraDlg::FitOuterSize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = QSize(kMainWindowWidth, kMainWindowHeight) - frame;
    if (minimumSize() != client || maximumSize() != client) {
        setFixedSize(client);
    }
}

void CVelmoraDlg::SendAcknowledgement(const SearchPacket& ack) {
    if (const TransportError error = m_sender.SendPacket(ack)) {
        m_prompter.ShowMessage(QString::fromStdString(*error));
    }
}

void CVelmoraDlg::OnSearchStarted() {
    m_controls.button(IDC_START)->setText(QStringLiteral("STOP"));
    EnableCommandButtons(false);
    m_controls.table()->horizontalHeader()->setEnabled(false);
}

void CVelmoraDlg::OnStopRequested() {
    m_controls.button(IDC_START)->setEnabled(false);
}

void CVelmoraDlg::OnSearchEnded() {
    QPushButton* start = m_controls.button(IDC_START);
    start->setEnabled(true);
    start->setText(QStringLiteral("START"));
    EnableCommandButtons(true);
    m_controls.table()->horizontalHeader()->setEnabled(true);
}

}  // namespace velmora
