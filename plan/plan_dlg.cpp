#include "plan/plan_dlg.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>

#include "cameras/camera_columns.h"
#include "protocol/qt_text.h"
#include "ui/colours.h"
#include "ui/dialog_button_names.h"

namespace velmora {
namespace {

constexpr Rgb kFineColour{90, 220, 90};
constexpr Rgb kBadColour{255, 95, 95};
constexpr Rgb kAbsentColour{170, 170, 170};

QColor ColourOf(Rgb rgb) {
    return {rgb.red, rgb.green, rgb.blue};
}

// The accent colour marks a camera the plan would change, the same colour the warnings get.
// kMissing leaves the switch for the grey return, which also gives a value outside the enum a
// colour.
Rgb StatusColour(PlanStatus status) {
    switch (status) {
        case PlanStatus::kChange:
            return kAccentColour;
        case PlanStatus::kSame:
            return kFineColour;
        case PlanStatus::kMissing:
            break;
    }
    return kAbsentColour;
}

// There is no middle colour: an outcome that is not verified is shown as bad, whatever its reason.
Rgb VerdictColour(const Outcome& outcome) {
    return outcome.verified() ? kFineColour : kBadColour;
}

QString ChangesText(const PlannedCamera& camera) {
    QStringList changes;
    for (const FieldChange& change : camera.changes) {
        changes << QStringLiteral("%1 %2 -> %3")
                       .arg(QStringFromUtf8(PlanFieldName(change.field)),
                            QStringFromUtf8(change.now), QStringFromUtf8(change.planned));
    }
    return changes.join(QStringLiteral("; "));
}

// The item has no owner until the caller hands it to setItem, which takes it over. The tooltip
// repeats the text because a column may be too narrow to show it whole.
QTableWidgetItem* Cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setToolTip(text);
    return item;
}

// Returns the widget under its own type, so that creating, naming and placing it fit in one
// assignment without a cast. The name must end in a zero byte, since fromLatin1 is given no
// length.
template <class Widget>
Widget* Place(Widget* widget, const char* objectName, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(objectName));
    widget->setGeometry(geometry);
    return widget;
}

}  // namespace

// The session is held by reference and must outlive the dialog. The controls come first because
// both fill methods write into them.
CPlanDlg::CPlanDlg(PlanSession& session, QWidget* parent)
    : VelmoraDialog(parent), m_session(session) {
    CreateControls();
    FillTable();
    FillIssues();
    connect(m_apply, &QPushButton::clicked, this, [this] { m_session.Apply(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(&m_session, &PlanSession::stateChanged, this, &CPlanDlg::OnStateChanged);
    // The signal tells only of later changes, so the state the session is in now has to be shown
    // by hand.
    OnStateChanged();
}

void CPlanDlg::CreateControls() {
    resize(660, 440);
    auto* title =
        Place(new QLabel(QStringLiteral("Site plan"), this), "planTitle", QRect(10, 6, 300, 20));
    UseAccentColour(*title);
    setAccessibleName(title->text());
    m_table = Place(new QTableWidget(0, 4, this), "planTable", QRect(10, 28, 640, 250));
    m_table->setHorizontalHeaderLabels({QStringLiteral("Label"), QStringLiteral("MAC"),
                                        QStringLiteral("Changes (now -> planned)"),
                                        QStringLiteral("Status")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setColumnWidth(static_cast<int>(PlanDialogColumn::kLabel), 110);
    m_table->setColumnWidth(static_cast<int>(PlanDialogColumn::kMac), 130);
    m_table->setColumnWidth(static_cast<int>(PlanDialogColumn::kChanges), 250);
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* issuesTitle = Place(new QLabel(QStringLiteral("Errors and warnings"), this),
                              "issuesTitle", QRect(10, 284, 300, 20));
    UseAccentColour(*issuesTitle);
    m_issues = Place(new QListWidget(this), "issueList", QRect(10, 306, 640, 90));
    // Item views take their names only from their own, not from a buddy label.
    title->setBuddy(m_table);
    m_table->setAccessibleName(QStringLiteral("Planned cameras"));
    issuesTitle->setBuddy(m_issues);
    m_issues->setAccessibleName(issuesTitle->text());
    m_state = Place(new QLabel(this), "planStateLabel", QRect(10, 406, 440, 24));
    m_apply = Place(new QPushButton(QStringLiteral("Apply"), this), kApplyButtonName.data(),
                    QRect(490, 406, 76, 24));
    m_close = Place(new QPushButton(QStringLiteral("Close"), this), "closeButton",
                    QRect(574, 406, 76, 24));
    m_apply->setAutoDefault(false);
    m_close->setAutoDefault(false);
}

void CPlanDlg::FillTable() {
    const std::vector<PlannedCamera>& cameras = m_session.check().cameras;
    // The rows must exist before setItem can place anything in them.
    m_table->setRowCount(static_cast<int>(cameras.size()));
    for (std::size_t i = 0; i < cameras.size(); ++i) {
        const PlannedCamera& camera = cameras[i];
        // The row is the camera's index in the check. OnStateChanged counts on this, so sorting
        // the table would put results beside the wrong cameras.
        const int row = static_cast<int>(i);
        m_table->setItem(row, static_cast<int>(PlanDialogColumn::kLabel),
                         Cell(QString::fromStdString(camera.label)));
        m_table->setItem(row, static_cast<int>(PlanDialogColumn::kMac),
                         Cell(QString::fromStdString(FormatMacColumn(camera.mac))));
        m_table->setItem(row, static_cast<int>(PlanDialogColumn::kChanges),
                         Cell(ChangesText(camera)));
        QTableWidgetItem* status = Cell(QStringFromUtf8(PlanStatusText(camera.status)));
        status->setForeground(QBrush(ColourOf(StatusColour(camera.status))));
        m_table->setItem(row, static_cast<int>(PlanDialogColumn::kStatus), status);
    }
}

// Appends without clearing the list, so a second call would show each issue twice. Errors come
// before warnings, and each kind ends with its own count of what was left out: 112 errors give 100
// lines and then "error: and 12 more".
void CPlanDlg::FillIssues() {
    const PlanCheck& check = m_session.check();
    for (const PlanIssue& error : check.errors) {
        auto* item = new QListWidgetItem(QStringLiteral("error: ") +
                                         QString::fromStdString(FormatPlanIssue(error)));
        item->setForeground(QBrush(ColourOf(kBadColour)));
        m_issues->addItem(item);
    }
    if (check.moreErrors > 0) {
        auto* item = new QListWidgetItem(QStringLiteral("error: ") +
                                         QString::fromStdString(MoreIssuesText(check.moreErrors)));
        item->setForeground(QBrush(ColourOf(kBadColour)));
        m_issues->addItem(item);
    }
    for (const PlanIssue& warning : check.warnings) {
        auto* item = new QListWidgetItem(QStringLiteral("warning: ") +
                                         QString::fromStdString(FormatPlanIssue(warning)));
        item->setForeground(QBrush(ColourOf(kAccentColour)));
        m_issues->addItem(item);
    }
    if (check.moreWarnings > 0) {
        auto* item =
            new QListWidgetItem(QStringLiteral("warning: ") +
                                QString::fromStdString(MoreIssuesText(check.moreWarnings)));
        item->setForeground(QBrush(ColourOf(kAccentColour)));
        m_issues->addItem(item);
    }
}

void CPlanDlg::OnStateChanged() {
    const PlanCheck& check = m_session.check();
    // Apply is enabled only before anything is sent, so a plan cannot be started again while it is
    // being sent or verified, nor after it is done.
    m_apply->setEnabled(m_session.state() == PlanSession::State::kChecked && !check.hasErrors());
    switch (m_session.state()) {
        case PlanSession::State::kChecked:
            m_state->setText(
                check.hasErrors()
                    ? QStringLiteral("Correct the errors in the plan to apply it.")
                    : QStringLiteral("%1 camera(s) planned.").arg(check.cameras.size()));
            return;
        case PlanSession::State::kSending:
            m_state->setText(QStringLiteral("Sending the plan..."));
            return;
        case PlanSession::State::kSearching:
            m_state->setText(QStringLiteral("Searching to verify..."));
            return;
        case PlanSession::State::kDone:
            // Only a finished session goes on past the switch; the other states have returned,
            // leaving the status column as FillTable wrote it.
            break;
    }
    // The verdicts come in plan order, one for each planned camera.
    const std::vector<PlanVerdict>& verdicts = m_session.verdicts();
    std::size_t verified = 0;
    // Bounded by both lists, so that an index is valid in each.
    for (std::size_t i = 0; i < verdicts.size() && i < check.cameras.size(); ++i) {
        const PlanVerdict& verdict = verdicts[i];
        QTableWidgetItem* status = Cell(QStringFromUtf8(DescribeOutcome(verdict.outcome)));
        status->setForeground(QBrush(ColourOf(VerdictColour(verdict.outcome))));
        // The table deletes the status item this one replaces.
        m_table->setItem(static_cast<int>(i), static_cast<int>(PlanDialogColumn::kStatus), status);
        verified += verdict.outcome.verified() ? 1U : 0U;
    }
    m_state->setText(
        QStringLiteral("Verified %1 of %2 camera(s).").arg(verified).arg(verdicts.size()));
}

}  // namespace velmora
