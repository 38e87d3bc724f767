#include "cli/option_tables.h"

#include <cstdint>

#include "protocol/wire_constants.h"

namespace velmora::cli {
namespace {

using enum CliCommand;

constexpr OptionEntry kInterface{
    .name = "interface",
    .valueName = "NAME",
    .help =
        "Search only on this network card (may be given several times; loopback and tunnels "
        "only when named)."};
constexpr OptionEntry kAdmin{.name = "admin", .help = "Include the AUTO column."};
// ONVIF logins; a password is never an argument, which ps shows.
constexpr OptionEntry kUsername{
    "username", "USER",
    "The ONVIF login's user name, for every camera; the password from --password-file or "
    "--password-stdin."};
constexpr OptionEntry kPasswordFile{
    "password-file", "FILE",
    "The ONVIF password: the first line of FILE, which only you may read (chmod 600)."};
constexpr OptionEntry kPasswordStdin{.name = "password-stdin",
                                     .help = "The ONVIF password: one line from standard input."};
constexpr OptionEntry kNoKeyring{.name = "no-keyring",
                                 .help = "Do not look for ONVIF logins in the desktop keyring."};
constexpr OptionEntry kNoOnvif{.name = "no-onvif",
                               .help = "Hear Velmora's own cameras only: no ONVIF discovery."};
constexpr OptionEntry kOnvifPort{
    "onvif-port", "PORT", "The WS-Discovery port ONVIF devices listen on, 1 to 65535.", "3702"};

constexpr OptionEntry kEveryCommand[] = {
    {.name = "help", .help = "Show this help and exit.", .shortName = "h"},
    {.name = "version", .help = "Show the version and exit."},
};

constexpr OptionEntry kSearchOptions[] = {
    kInterface,
    {"requests", "N", "Search requests to send, 1 to 1000.", "50"},
    {"interval-ms", "MS", "Milliseconds between requests, 1 to 60000.", "200"},
    {"grace-ms", "MS", "Milliseconds of listening after the last request, 0 to 600000.", "4000"},
    kAdmin,
    kUsername,
    kPasswordFile,
    kPasswordStdin,
    kNoKeyring,
    kNoOnvif,
    kOnvifPort,
};

// Every command on cameras named by MAC.
constexpr OptionEntry kCameraOptions[] = {
    {"mac", "MAC", "A camera to act on, by MAC address (repeatable)."},
    {"format", "FORMAT",
     "table, json or csv. json: {\"results\": [...], \"cameras\": [...]}; csv: the results "
     "alone; progress goes to stderr with json or csv.",
     "table"},
    {"back-within-ms",
     "MS",
     "How long each camera has to answer again, 1 to 86400000 ms.",
     "180000",
     {kReboot, kFactoryReset}},
};

constexpr OptionEntry kSearchCommandOptions[] = {
    {"format", "FORMAT", "table, json or csv. json: {\"cameras\": [...]}.", "table"},
    {.name = "stats", .help = "Write timing figures to stderr when the search ends."},
    {"until-quiet", "MS",
     "End once no new camera has answered for MS after the first request (1 to 600000)."},
    {.name = "quiet", .help = "No progress line on a terminal's stderr."},
};

constexpr std::int64_t NumberOf(std::string_view digits) {
    std::int64_t number = 0;
    for (const char digit : digits) {
        number = number * 10 + (digit - '0');
    }
    return number;
}

constexpr OptionEntry kProgressPort{"progress-port", "PORT",
                                    "Port where the cameras send their write progress, 1 to 65535.",
                                    "59165"};
static_assert(NumberOf(kProgressPort.defaultValue) == kWriteProgressPort);

constexpr OptionEntry kUpdateOptions[] = {
    {"file", "FW.bin", "The firmware file."},
    {"parallel", "N",
     "At most N uploads at once, 1 to 100000 (default: every named camera at once)."},
    {"canary", "K",
     "The first K cameras in --mac order go alone first and must be verified before the rest "
     "start, 0 to the number of cameras.",
     "0"},
    {.name = "no-verify",
     .help = "Do not search for the cameras after their reboot (canaries are still proved); a "
             "camera is then finished at best."},
    {"back-within-ms", "MS",
     "How long a camera may take to answer again after its reboot, 1 to 86400000 ms.", "600000"},
    {"plan", "PLAN.csv",
     "A site plan whose labels name the cameras in the results and the journal."},
    kProgressPort,
    {"connect-timeout-ms", "MS", "Time-out of connecting to a camera, 1 to 86400000 ms.", "10000"},
    {"stall-timeout-ms", "MS", "Time-out of a write that makes no progress, 1 to 86400000 ms.",
     "30000"},
    {"progress-timeout-ms", "MS",
     "Time-out of the wait for a camera's write progress, 1 to 86400000 ms.", "120000"},
    {.name = "stats", .help = "Write timing and memory figures to stderr at the end."},
};

constexpr OptionEntry kSetIpOptions[] = {
    {"ip", "A.B.C.D", "The address (with several cameras, the first one)."},
    {.name = "continuous",
     .help = "Several cameras: consecutive addresses, in the order of --mac."},
    {.name = "static", .help = "Several cameras: all the same address."},
    {"gateway", "A.B.C.D", "The gateway."},
    {"netmask", "A.B.C.D", "The net mask (one camera)."},
    {"dns1", "A.B.C.D", "The first DNS server (one camera)."},
    {"dns2", "A.B.C.D", "The second DNS server (one camera)."},
    {.name = "no-address-check",
     .help = "Send without first asking the network whether another device already answers for "
             "a new address."},
};

constexpr OptionEntry kPlanOptions[] = {
    {"format", "FORMAT", "csv or json. json: {\"cameras\": [...]}.", "csv", {kPlanExport}},
    {"format",
     "FORMAT",
     "table, json or csv; progress goes to stderr with json or csv.",
     "table",
     {kPlanCheck, kPlanApply}},
    {.name = "stats",
     .help = "Write timing figures to stderr at the end.",
     .commands = {kPlanApply}},
    {.name = "no-address-check",
     .help = "Do not ask the network whether another device already answers for a planned "
             "address.",
     .commands = {kPlanCheck, kPlanApply}},
};

constexpr OptionEntry kJournalOptions[] = {
    {"since", "DATE", "Only lines from this UTC day on (YYYY-MM-DD)."},
    {"mac", "MAC", "Only lines of this camera."},
    {"format", "FORMAT", "table, json or csv. json: {\"entries\": [...]}.", "table"},
};

constexpr OptionEntry kReportOptions[] = {
    {.name = "output",
     .valueName = "FILE",
     .help = "The report to write: a PDF, or one HTML file when FILE ends in .html.",
     .shortName = "o"},
    {"plan", "PLAN.csv",
     "A site plan: its labels name the cameras, and the report lists how plan and site differ."},
    {"since", "DATE", "The journal from this UTC day on (YYYY-MM-DD); without it, every day."},
    {"site", "NAME", "The site's name, on the first page and every page's header."},
    {"paper", "PAPER", "a4 or letter.", "a4"},
    {"format", "FORMAT",
     "table, json or csv: what was written, on stdout. json: {\"report\": {...}}.", "table"},
};

constexpr OptionEntry kWatchOptions[] = {
    kInterface,
    {"interval-ms", "MS", "Milliseconds between requests, 1 to 60000.", "1000"},
    {"left-after", "MS",
     "A camera silent this many milliseconds has left; longer than --interval-ms, up to "
     "86400000.",
     "10000"},
    {"max-cameras", "N",
     "Cameras tracked at most, 1 to 10000000; new MACs past it are counted, said once as "
     "directory_full.",
     "100000"},
    {"forget-after", "MS",
     "A camera gone this many milliseconds is forgotten, 1 to 86400000; if it answers again it "
     "has appeared.",
     "3600000"},
    {"format", "FORMAT", "jsonl (one JSON object a line) or table.", "jsonl"},
    {"for", "MS", "End after this many milliseconds, 1 to 86400000."},
    kAdmin,
    kUsername,
    kPasswordFile,
    kPasswordStdin,
    kNoKeyring,
    kNoOnvif,
    kOnvifPort,
};

}  // namespace

std::string_view CommandWords(CliCommand command) {
    switch (command) {
        case kSearch:
            return "search";
        case kUpdate:
            return "update";
        case kSetIp:
            return "set-ip";
        case kDhcp:
            return "dhcp";
        case kAutoIp:
            return "auto-ip";
        case kReboot:
            return "reboot";
        case kFactoryReset:
            return "factory-reset";
        case kPlanExport:
            return "plan export";
        case kPlanCheck:
            return "plan check";
        case kPlanApply:
            return "plan apply";
        case kJournal:
            return "journal";
        case kReport:
            return "report";
        case kWatch:
            return "watch";
    }
    return {};
}

OptionTable SearchOptionTable() {
    return kSearchOptions;
}

OptionTable EveryCommandOptionTable() {
    return kEveryCommand;
}

std::vector<OptionTable> OptionTablesOf(CliCommand command) {
    switch (command) {
        case kSearch:
            return {kSearchOptions, kSearchCommandOptions};
        case kUpdate:
            return {kSearchOptions, kCameraOptions, kUpdateOptions};
        case kSetIp:
            return {kSearchOptions, kCameraOptions, kSetIpOptions};
        case kDhcp:
        case kAutoIp:
        case kReboot:
        case kFactoryReset:
            return {kSearchOptions, kCameraOptions};
        case kPlanExport:
        case kPlanCheck:
        case kPlanApply:
            return {kSearchOptions, kPlanOptions};
        case kJournal:
            return {kJournalOptions};
        case kReport:
            return {kSearchOptions, kReportOptions};
        case kWatch:
            return {kWatchOptions};
    }
    return {};
}

void AddCommandOptions(QCommandLineParser& parser, CliCommand command) {
    for (const OptionTable table : OptionTablesOf(command)) {
        AddOptionTable(parser, table, command);
    }
}

}  // namespace velmora::cli
