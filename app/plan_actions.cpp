#include "app/plan_actions.h"

#include <QFile>
#include <QSaveFile>

#include "app/plan_buttons_layout.h"
#include "plan/plan_address_check.h"
#include "plan/plan_export.h"
#include "plan/plan_file.h"
#include "plan/plan_mac_check.h"
#include "protocol/qt_text.h"

namespace velmora {
namespace {

QPushButton* MakeButton(QWidget& window, const ControlPlacement& placement,
                        std::string_view objectName) {
    auto* button = new QPushButton(QStringFromLatin1(placement.text), &window);
    button->setObjectName(QStringFromLatin1(objectName));
    button->setGeometry(placement.rect.left, placement.rect.top, placement.rect.width,
                        placement.rect.height);
    button->setAutoDefault(false);
    return button;
}

}  // namespace

PlanActions::PlanActions(QWidget& window, CameraTableModel& model, Prompter& prompter,
                         PlanWindowHooks hooks, PlanApplySettings settings)
    : QObject(&window),
      m_model(model),
      m_prompter(prompter),
      m_hooks(std::move(hooks)),
      m_settings(settings),
      m_export(MakeButton(window, kPlanButtonsLayout[0], kExportButtonName)),
      m_plan(MakeButton(window, kPlanButtonsLayout[1], kPlanButtonName)) {
    connect(m_export, &QPushButton::clicked, this, &PlanActions::OnExport);
    connect(m_plan, &QPushButton::clicked, this, &PlanActions::OnPlan);
    // Like the command buttons, they wait for a finished search.
    setButtonsEnabled(false);
}

void PlanActions::setButtonsEnabled(bool enabled) {
    m_buttonsWanted = enabled;
    // A plan on its way keeps them locked until its verdicts are in, and one
    // being checked until its dialog opens.
    const bool usable = enabled && !running() && !checkingAddresses();
    m_export->setEnabled(usable);
    m_plan->setEnabled(usable);
}

std::vector<SearchPacket> PlanActions::ListedCameras() const {
    return CamerasNow(m_model.directory());
}

void PlanActions::OnExport() {
    const QString path = m_prompter.PickPlanToSave();
    if (path.isEmpty()) {
        return;
    }
    const std::string csv = WritePlanCsv(ListedCameras());
    // Written beside and renamed over: a failed write leaves an older plan whole.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(csv.data(), static_cast<qint64>(csv.size())) !=
            static_cast<qint64>(csv.size()) ||
        !file.commit()) {
        m_prompter.ShowMessage(
            QStringLiteral("Cannot write the plan %1: %2").arg(path, file.errorString()));
    }
}

void PlanActions::OnPlan() {
    if (running() || checkingAddresses()) {
        return;
    }
    const QString path = m_prompter.PickPlanToOpen();
    if (path.isEmpty()) {
        return;
    }
    const PlanReadResult read =
        ReadPlanFile(std::filesystem::path(QFile::encodeName(path).toStdString()));
    if (read.failure) {
        m_prompter.ShowMessage(
            QStringLiteral("Cannot read the plan %1: %2")
                .arg(path, QString::fromStdString(FormatPlanIssue(*read.failure))));
        return;
    }
    std::vector<SearchPacket> listed = ListedCameras();
    const std::vector<Ipv4Subnet> subnets =
        m_hooks.localSubnets ? m_hooks.localSubnets() : std::vector<Ipv4Subnet>{};
    PlanCheck check = CheckPlan(read.plan, listed, subnets);
    CheckPlannedMacs(check, m_model.directory());
    // Before the dialog shows the plan: an address another device answers for
    // is an error there, as on the command line. The probe runs off the
    // window's thread; the buttons wait for it.
    const bool wanted = m_buttonsWanted;
    setButtonsEnabled(false);
    m_buttonsWanted = wanted;
    if (m_hooks.showStatus) {
        m_hooks.showStatus(
            QStringLiteral("Checking that no other device answers for the "
                           "plan's new addresses..."));
    }
    m_addressWork.Start(
        [check = std::move(check), listed = std::move(listed)]() mutable {
            CheckPlannedAddresses(check, listed);
            return std::move(check);
        },
        [this](PlanCheck checked) { ShowCheckedPlan(std::move(checked)); });
}

void PlanActions::ShowCheckedPlan(PlanCheck check) {
    if (m_hooks.showStatus) {
        m_hooks.showStatus({});
    }
    setButtonsEnabled(m_buttonsWanted);
    m_session =
        std::make_unique<PlanSession>(std::move(check), m_hooks.send, m_hooks.journal, m_settings);
    m_session->rounds().setListedCameras(m_model.directory());
    connect(m_session.get(), &PlanSession::stateChanged, this, &PlanActions::OnSessionState);
    connect(m_session.get(), &PlanSession::searchWanted, this, [this] {
        m_hooks.lockCommands(false);
        m_hooks.startSearch();
    });
    m_prompter.ShowPlan(*m_session);
}

void PlanActions::OnSessionState() {
    if (m_session->state() == PlanSession::State::kSending) {
        m_hooks.lockCommands(true);
        setButtonsEnabled(false);
    }
    if (m_session->state() == PlanSession::State::kDone && m_hooks.showOutcomes) {
        m_hooks.showOutcomes(m_session->rounds().outcomes());
    }
}

void PlanActions::OnSearchEnded() {
    if (m_session && m_session->state() == PlanSession::State::kSearching) {
        m_session->OnSearchEnded(ListedCameras());
    }
}

void PlanActions::OnSearchFailed() {
    if (m_session && m_session->state() == PlanSession::State::kSearching) {
        m_session->OnSearchEnded({});
        m_hooks.lockCommands(false);
    }
}

void PlanActions::Shutdown() {
    if (m_session) {
        m_session->disconnect(this);
        m_session.reset();
    }
}

}  // namespace velmora
