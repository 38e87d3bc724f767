#include "app/velmora_dlg.h"

#include <algorithm>
#include <unordered_map>

#include <QHeaderView>
#include <QScreen>

#include "app/main_window_keys.h"
#include "app/main_window_layout.h"
#include "app/main_window_look.h"
#include "app/main_window_names.h"
#include "app/window_commands.h"
#include "app/window_messages.h"
#include "browser/camera_table_view.h"
#include "browser/sort_header.h"
#include "cameras/camera_columns.h"
#include "cameras/search_diff.h"
#include "cameras/window_labels.h"
#include "protocol/address_text.h"
#include "protocol/qt_text.h"
#include "ui/enter_escape_filter.h"
#include "ui/status_line.h"

namespace velmora {
namespace {

// The update's proof searches on the port the window's searches use.
UpdateSettings WithAnswerPort(const WindowOptions& options) {
    UpdateSettings settings = options.update;
    settings.answerPort = options.timing.answerPort;
    return settings;
}

}  // namespace

CVelmoraDlg::CVelmoraDlg(WindowOptions options, Prompter& prompter, Launcher& launcher,
                         QWidget* parent)
    : QDialog(parent),
      m_options(std::move(options)),
      m_prompter(prompter),
      m_launcher(launcher),
      m_sender(m_options.source, m_options.requestPort),
      m_model(m_options.adminMode,
              [this](const SearchPacket& ack, CardIndex card) { SendAcknowledgement(ack, card); }),
      m_onvif(m_prompter, [this](const QString& notice) { m_controls.statusLine()->Show(notice); }),
      m_cycle(m_sender, m_model, m_onvif.TimingOf(m_options.timing, m_options.onvif)),
      m_update(m_model, m_sender, m_prompter, WithAnswerPort(m_options)),
      m_dispatch(
          m_model,
          [this](const SearchPacket& packet, CardIndex card) {
              return m_sender.SendPacketOn(packet, card);
          },
          *this, m_prompter, m_launcher, m_options.repeatTiming),
      m_controls(*this),
      m_plans(*this, m_model, m_prompter,
              // The plan dialog's Apply names no cards: each camera's is read as it is sent.
              {[this](const SearchPacket& packet, CardIndex card) {
                   return m_sender.SendPacketOn(
                       packet, card != 0 ? card : m_model.CardOf(packet.macAddress()));
               },
               [this](const JournalEntry& entry) { WriteJournal(entry); },
               [this] { return LocalSubnets(); }, [this](bool locked) { LockForPlan(locked); },
               [this] {
                   StartAction();
                   if (!SearchRunning()) {
                       m_plans.OnSearchFailed();
                   }
               },
               [this](const std::vector<CameraOutcome>& outcomes) {
                   ShowOutcomes(DisplayNameOf(OperationKind::kPlan), outcomes);
               },
               [this](const QString& message) { m_controls.statusLine()->Show(message); }},
              m_options.plan),
      m_report(*this, m_model, m_prompter,
               {[this] { return DescribeChosenCards(m_sender.Cards().cards.chosen); },
                [this]() -> const PlanCheck* {
                    return m_plans.session() != nullptr ? &m_plans.session()->check() : nullptr;
                },
                m_journal.path(),
                [this](const QString& message) { m_controls.statusLine()->Show(message); }}) {
    const auto journal = [this](const JournalEntry& entry) { WriteJournal(entry); };
    m_dispatch.setJournal(journal);
    m_update.setJournal(journal);
    InitDialog();
    ConnectControls();
    SetUpKeyboard(*this, *m_controls.table(), [this] { OnKeyboardMenu(); });
    NameMainWindowControls(*this);
}

// A failed write does not stop the operation. The warning is kept, even if later entries succeed,
// until ShowOutcomes has carried it into an outcome line.
void CVelmoraDlg::WriteJournal(const JournalEntry& entry) {
    if (const auto warning = m_journal.Append(entry)) {
        qWarning("%s", warning->c_str());
        m_journalWarning = QString::fromStdString(*warning);
        ShowJournalWarning();
    }
}

void CVelmoraDlg::ShowJournalWarning() {
    m_controls.statusLine()->Show(QStringFromLatin1(kJournalUnwritable), m_journalWarning,
                                  StatusSeverity::kWarning);
}

// A window closed through done() has already shut its activity down, so each step of
// ShutdownActivity must bear a second call.
CVelmoraDlg::~CVelmoraDlg() {
    // Nothing reaches back into the window while it goes.
    m_update.disconnect(this);
    m_cycle.disconnect(this);
    ShutdownActivity();
    // The view lets go of its model before the members behind it are destroyed.
    m_controls.table()->setModel(nullptr);
}

void CVelmoraDlg::ShutdownActivity() {
    m_plans.Shutdown();
    m_dispatch.Shutdown();
    m_update.CancelUpdate();
    // The receive thread ends before anything it hands answers to is released.
    m_cycle.Shutdown();
}

void CVelmoraDlg::InitDialog() {
    setWindowTitle(QStringFromLatin1(kMainWindowTitle));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    ApplyDialogFont(*this);
    new EnterEscapeFilter(*this);

    // It opens at its start size, which is also its least; the outer size is
    // corrected once the frame is known. Beyond it, the table takes the room
    // and the bottom row moves down.
    setMinimumSize(kMainWindowWidth, kMainWindowHeight);
    resize(kMainWindowWidth, kMainWindowHeight);
    m_growth.Add(*m_controls.table(), Growth::kGrow);
    m_growth.AddBelow(*this, m_controls.table()->geometry().bottom() + 1, Growth::kMoveDown);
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
    SetUpCameraTable(*m_controls.table(), m_shown);
    // Rows listed before the first search are judged as that search would.
    m_cycle.RefreshLocalSubnets();
    ShowCards();

    if (const TransportError error = m_sender.OpenSendSocket()) {
        // The window stays usable for everything but sending.
        m_prompter.ShowMessage(QString::fromStdString(*error));
        return;
    }
    m_controls.progress()->setRange(0, kProgressRange);
    m_controls.progress()->setValue(0);
    ApplyMainWindowLook(*this, m_controls);
    EnableCommandButtons(false);
    m_controls.modeLabel()->setText(QStringFromLatin1(ModeLabelText(m_options.adminMode)));
}

void CVelmoraDlg::ConnectControls() {
    for (const ButtonCommand& entry : kButtonCommands) {
        const Command command = entry.command;
        connect(m_controls.button(entry.id), &QPushButton::clicked, this,
                [this, command] { m_dispatch.OnCommand(command); });
    }
    QTableView* table = m_controls.table();
    connect(table->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &CVelmoraDlg::OnColumnClick);
    connect(table, &QAbstractItemView::doubleClicked, this, &CVelmoraDlg::OnDoubleClick);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table, &QWidget::customContextMenuRequested, this, &CVelmoraDlg::OnRightClick);
    connect(&m_update, &UpdateOrchestration::updateRunningChanged, this,
            &CVelmoraDlg::LockUpdateControls);
    connect(&m_cycle, &SearchCycle::searchStarted, this, &CVelmoraDlg::OnSearchStarted);
    connect(&m_cycle, &SearchCycle::stopRequested, this, &CVelmoraDlg::OnStopRequested);
    connect(&m_cycle, &SearchCycle::searchEnded, this, &CVelmoraDlg::OnSearchEnded);
    connect(&m_cycle, &SearchCycle::onvifSighted, this,
            [this](const OnvifSighting& sighting) { m_onvif.OnSighting(sighting); });
    connect(&m_cycle, &SearchCycle::progressChanged, m_controls.progress(),
            &QProgressBar::setValue);
    connect(&m_cycle, &SearchCycle::messageRaised, this,
            [this](const QString& message) { m_prompter.ShowMessage(message); });

    // Every answer of a search, repeats included, proves what was asked.
    RepeatedRequests& operation = m_dispatch.operation();
    connect(&m_cycle, &SearchCycle::answersReceived, this,
            [this](const std::vector<SearchPacket>& answers) {
                m_dispatch.operation().OnAnswers(answers);
                m_update.rollout().OnAnswers(answers);
            });
    connect(&operation, &RepeatedRequests::started, this, &CVelmoraDlg::ClearOutcomes);
    connect(&operation, &RepeatedRequests::finished, this, [this] {
        const RepeatedRequests& done = m_dispatch.operation();
        ShowOutcomes(DisplayNameOf(done.kind()), done.outcomes());
    });
    connect(&m_update, &UpdateOrchestration::updateRunningChanged, this, [this](bool running) {
        if (running) {
            ClearOutcomes();
        }
    });
    connect(&m_update, &UpdateOrchestration::finished, this,
            [this] { ShowOutcomes("Update", m_update.outcomes()); });
}

void CVelmoraDlg::OnCommandButton(int id) {
    if (const std::optional<Command> command = CommandOfButton(id)) {
        m_dispatch.OnCommand(*command);
    }
}

void CVelmoraDlg::OnColumnClick(int section) {
    SortByColumnClick(m_model, m_sortState, section);
}

void CVelmoraDlg::OnBrowseButton() {
    m_dispatch.OnBrowseButton();
}

void CVelmoraDlg::OnDoubleClick() {
    m_dispatch.OnDoubleClick();
}

void CVelmoraDlg::OnRightClick() {
    m_dispatch.OnRightClick();
}

// QDialog brings accepting, rejecting and closing the window here, so this one check covers them
// all. The question comes first because nothing can be restored after ShutdownActivity.
void CVelmoraDlg::done(int result) {
    // A running update is cancelled only when the operator agrees; otherwise
    // the window stays open.
    if (!m_update.RequestClose()) {
        return;
    }
    // Closing ends everything at once: no timer, upload or receiver outlives
    // the window.
    ShutdownActivity();
    QDialog::done(result);
}

void CVelmoraDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FitOuterSize();
}

void CVelmoraDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    // The window manager tells the frame's size late; the start size is an outer size.
    FitOuterSize();
}

void CVelmoraDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    m_growth.Apply(size() - minimumSize());
}

void CVelmoraDlg::FitOuterSize() {
    const QSize frame = frameGeometry().size() - geometry().size();
    const QSize client = QSize(kMainWindowWidth, kMainWindowHeight) - frame;
    if (minimumSize() == client) {
        return;
    }
    // Only a window the operator has not resized yet keeps the start size.
    const bool atStart = size() == minimumSize();
    setMinimumSize(client);
    if (atStart) {
        resize(client);
    }
    m_growth.Apply(size() - minimumSize());
}

void CVelmoraDlg::SendAcknowledgement(const SearchPacket& ack, CardIndex card) {
    if (const TransportError error = m_sender.SendPacketOn(ack, card)) {
        m_prompter.ShowMessage(QString::fromStdString(*error));
    }
}

}  // namespace velmora
