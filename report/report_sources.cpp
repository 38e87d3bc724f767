#include "report/report_sources.h"

#include <set>

#include <QSysInfo>

#include "journal/journal_file.h"
#include "report/report_wording.h"

namespace velmora {
namespace {

ReportSources SourcesOf(const CameraDirectory& cameras, std::size_t index) {
    const DirectoryCamera& camera = cameras.camera(index);
    ReportSources about;
    for (const std::string_view name : SourceNames(camera.spoken)) {
        about.sources += (about.sources.empty() ? "" : "+") + std::string(name);
    }
    about.macUnknown = camera.endpointKeyed;
    if (const std::optional<OnvifFacts> facts = cameras.onvif(index)) {
        about.maker = facts->maker;
        about.model = facts->model;
        about.serial = facts->serial;
        about.hostname = facts->hostname;
        if (facts->clockOffsetS) {
            about.clockOffsetS = std::to_string(*facts->clockOffsetS);
        }
    }
    return about;
}

}  // namespace

std::vector<ReportCamera> ReportCamerasOf(const CameraDirectory& cameras) {
    std::vector<ReportCamera> listed;
    listed.reserve(cameras.size());
    for (std::size_t k = 0; k < cameras.size(); ++k) {
        listed.push_back({cameras.camera(k).last.record, cameras.flags(k), SourcesOf(cameras, k)});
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
    // The pages say the PC's local time with its zone; the attachments keep the journal's UTC.
    facts.utcOffsetMinutes = now.offsetFromUtc() / 60;
    const std::string utc =
        now.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss'Z'")).toStdString();
    facts.date = DayText(now.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
    facts.localTime = LocalTimeText(utc, facts.utcOffsetMinutes);
    facts.utcTime = LocalTimeText(utc, 0);
    facts.hostName = QSysInfo::machineHostName().toStdString();
    facts.cardsSearched = cardsSearched;
    facts.version = VELMORA_VERSION_TEXT;
    facts.since = since;
    return facts;
}

}  // namespace velmora
