#include "report/report_sources.h"

#include <set>

#include <QSysInfo>
#include <QTimeZone>

#include "journal/journal_file.h"

namespace velmora {

std::vector<ReportCamera> ReportCamerasOf(const CameraDirectory& cameras) {
    std::vector<ReportCamera> listed;
    listed.reserve(cameras.size());
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        listed.push_back({cameras.camera(k).last.record, cameras.flags(k)});
    }
    return listed;
}

ReportJournal ReadReportJournal(const std::filesystem::path& path,
                                const std::vector<ReportCamera>& cameras, const std::string& since,
                                std::size_t attachmentCap, std::size_t lineBound) {
    ReportJournal journal;
    std::set<MacAddress> reported;
    for (const ReportCamera& camera : cameras) {
        reported.insert(camera.record.macAddress());
    }
    ReportJournalSieve sieve(std::move(reported), since, attachmentCap);
    if (!path.empty()) {
        const JournalStreamResult read = StreamJournal(
            path,
            [&sieve](JournalEntry&& entry, std::string_view text) { sieve.Take(entry, text); },
            lineBound);
        journal.error = read.error;
        journal.malformedLines = read.malformedLines;
    }
    journal.part = std::move(sieve).Finish();
    return journal;
}

ReportFacts MakeReportFacts(const std::string& site, const std::string& cardsSearched,
                            const std::string& since, const QDateTime& now) {
    ReportFacts facts;
    facts.site = site;
    facts.date = now.toString(QStringLiteral("yyyy-MM-dd")).toStdString();
    const QString offset = now.timeZone().displayName(now, QTimeZone::OffsetName);
    QString local =
        now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss ")) + now.timeZoneAbbreviation();
    if (!offset.isEmpty()) {
        local += QStringLiteral(" (") + offset + QLatin1Char(')');
    }
    facts.localTime = local.toStdString();
    facts.utcTime = now.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")).toStdString();
    facts.hostName = QSysInfo::machineHostName().toStdString();
    facts.cardsSearched = cardsSearched;
    facts.version = VELMORA_VERSION_TEXT;
    facts.since = since;
    return facts;
}

}  // namespace velmora
