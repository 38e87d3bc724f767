// The window's status line: the outcome of a command, the warnings it carries,
// the cards searched and how a search differs from the one before.
#include <unordered_map>

#include <QHeaderView>

#include "app/velmora_dlg.h"
#include "app/window_messages.h"
#include "cameras/search_diff.h"
#include "cameras/search_summary.h"
#include "protocol/address_text.h"
#include "protocol/qt_text.h"
#include "ui/status_line.h"

namespace velmora {

void CVelmoraDlg::ClearOutcomes() {
    m_model.setRowMarks({});
    // An operation clears the line as it starts, after its first journal lines.
    if (!m_journalWarning.isEmpty()) {
        ShowJournalWarning();
    } else if (!m_addressWarning.isEmpty()) {
        m_controls.statusLine()->Show(m_addressWarning, m_addressWarningDetails,
                                      StatusSeverity::kWarning);
    } else {
        m_controls.statusLine()->Show({});
    }
}

void CVelmoraDlg::ShowOutcomes(std::string_view operation,
                               const std::vector<CameraOutcome>& outcomes) {
    std::unordered_map<std::uint64_t, RowMark> marks;
    QStringList details;
    std::size_t verified = 0;
    for (const CameraOutcome& camera : outcomes) {
        const std::string text = DescribeOutcome(camera.outcome);
        marks[MacKey(camera.mac)] = RowMark{camera.outcome.verified(), text,
                                            std::string(OutcomeCellText(camera.outcome.status))};
        verified += camera.outcome.verified() ? 1U : 0U;
        details << QString::fromStdString(FormatMacColumn(camera.mac) + "  " + text);
    }
    m_model.setRowMarks(std::move(marks));
    StatusSeverity severity = VerifiedSeverity(verified, outcomes.size());
    // A warning the line carries makes it a warning at least.
    const auto carryWarning = [&severity] {
        if (severity == StatusSeverity::kInformation) {
            severity = StatusSeverity::kWarning;
        }
    };
    QString message = QStringLiteral("%1: %2 of %3 verified")
                          .arg(QStringFromLatin1(operation))
                          .arg(verified)
                          .arg(outcomes.size());
    if (!m_journalWarning.isEmpty()) {
        // The outcome line replaces the warning, so it carries it; later
        // outcomes do not repeat it.
        message += QStringLiteral("; ") + QStringFromLatin1(kJournalUnwritable).toLower();
        details.prepend(m_journalWarning);
        m_journalWarning.clear();
        carryWarning();
    }
    if (!m_addressWarning.isEmpty()) {
        message += QStringLiteral("; ") + m_addressWarning;
        details.prepend(m_addressWarningDetails);
        m_addressWarning.clear();
        m_addressWarningDetails.clear();
        carryWarning();
    }
    m_controls.statusLine()->Show(message, details.join(QLatin1Char('\n')), severity);
}

void CVelmoraDlg::ShowStatus(const QString& message, const QString& details) {
    // Only a warning has details; it stays until the outcome carries it.
    m_addressWarning = details.isEmpty() ? QString() : message;
    m_addressWarningDetails = details;
    m_controls.statusLine()->Show(
        message, details,
        details.isEmpty() ? StatusSeverity::kInformation : StatusSeverity::kWarning);
}

void CVelmoraDlg::ShowCards() {
    const LocalCardsResult& cards = m_sender.Cards();
    m_controls.statusLine()->setStandingDetails(
        QStringLiteral("Cards searched: %1\nLeft out: %2")
            .arg(QString::fromStdString(DescribeChosenCards(cards.cards.chosen)),
                 QString::fromStdString(DescribeLeftOutCards(cards.cards.leftOut))));
}

void CVelmoraDlg::ShowSearchDiff() {
    const CameraList& cameras = m_model.cameras();
    if (m_previousSearch) {
        SearchDiff diff = DiffSearches(*m_previousSearch, cameras);
        m_controls.statusLine()->Show(
            QString::fromStdString(
                SearchSummaryText(cameras.size(), diff.newMacs.size(), diff.gone.size(), false)),
            QStringFromLatin1(GoneDetails(diff)));
        m_model.setNewSinceLastSearch(std::move(diff.newMacs));
    } else {
        m_controls.statusLine()->Show(
            QString::fromStdString(SearchSummaryText(cameras.size(), 0, 0, true)));
    }
    m_previousSearch = MacKeysOf(cameras);
}

}  // namespace velmora
