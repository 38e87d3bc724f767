#pragma once

#include <cstddef>

// Every heading and label the handover report shows, in one place: the words
// a site owner reads.
namespace velmora::words {

inline constexpr const char* kTitle = "Handover report";
inline constexpr const char* kFacts[] = {
    "Site",           "Made on", "Same time in UTC", "Made on PC", "Network cards searched",
    "Velmora version"};
inline constexpr const char* kCounts = "Counts";
inline constexpr const char* kCameraCount = "Cameras found";
inline constexpr const char* kByFirmware = "Cameras by firmware version";
inline constexpr const char* kNoFirmware = "(no version given)";
inline constexpr const char* kFlagged = "Cameras flagged";
inline constexpr const char* kChanges = "Changes ";
inline constexpr const char* kVerified = "Changes verified";
inline constexpr const char* kChangesEveryDay = "recorded in the journal";
inline constexpr const char* kSince = "since ";
inline constexpr const char* kSignatures = "Signatures";
inline constexpr const char* kSignatureTitles[] = {"", "Name", "Signature", "Date"};
inline constexpr const char* kSigners[] = {"Installer", "Customer"};
inline constexpr const char* kCameras = "Cameras";
inline constexpr const char* kCameraTitles[] = {
    "Name",    "MAC address",  "IP address",  "Subnet mask", "Gateway",     "DNS servers", "DHCP",
    "FW Ver.", "Version text", "Running for", "Flags",       "Last change", "Source"};
inline constexpr const char* kPlanAndSite = "Plan and site";
inline constexpr const char* kAsPlanned =
    "Every planned camera answered as planned, and no other camera.";
inline constexpr const char* kMissing = "Planned cameras that did not answer";
inline constexpr const char* kMissingTitles[] = {"Line in the plan", "Name", "MAC address"};
inline constexpr const char* kUnplanned = "Cameras that answered but are not in the plan";
inline constexpr const char* kUnplannedTitles[] = {"MAC address", "IP address"};
inline constexpr const char* kFields = "Settings that differ from the plan";
inline constexpr const char* kFieldTitles[] = {"Line in the plan", "Name",    "MAC address",
                                               "Setting",          "On site", "In the plan"};
inline constexpr const char* kJournal = "Journal";
inline constexpr const char* kJournalEveryDay = ": every entry";
inline constexpr const char* kNoChange = "No change of these cameras in the journal.";
inline constexpr const char* kJournalTitles[] = {"Time", "Camera", "Change", "Result"};
inline constexpr const char* kChangedSince = "changed since: ";
inline constexpr const char* kOf = " of ";
inline constexpr const char* kAttention = "Cameras to look at";
inline constexpr const char* kAttentionTitles[] = {"Name", "MAC address", "Reason"};
inline constexpr const char* kNoAttention =
    "Every planned camera answered, none is flagged and every change was verified.";
inline constexpr const char* kReasonMissing = "planned, did not answer";
inline constexpr const char* kReasonFlagged = "flagged: ";
inline constexpr const char* kAndMore = "and ";
inline constexpr const char* kMore = " more.";
inline constexpr std::size_t kAttentionShown = 20;

}  // namespace velmora::words
