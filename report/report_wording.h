#pragma once

#include <string>
#include <string_view>

namespace velmora {

// How the report says the journal's words to a site owner. The journal keeps
// program words and UTC; the pages show names and the PC's local time.

// "2027-01-03T13:25:14.280Z" with +60 minutes as "3 Jan 2027, 14:25 UTC+1";
// a text that is not such a time comes back as written.
std::string LocalTimeText(std::string_view utcTime, int offsetMinutes);

// "2027-01-03" as "3 Jan 2027"; anything else as written.
std::string DayText(std::string_view day);

// The zone of an offset: "UTC", "UTC+1", "UTC-5", "UTC+5:30".
std::string ZoneText(int offsetMinutes);

// A journal command by name: "ip_change" as "IP change"; an unknown one as written.
std::string CommandName(std::string_view command);

}  // namespace velmora
