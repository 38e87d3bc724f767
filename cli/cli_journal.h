#pragma once

#include <functional>
#include <string_view>

#include "cli/command_results.h"
#include "journal/journal_file.h"
#include "protocol/search_packet.h"

namespace velmora::cli {

// The command line's journal: requests and verifications go to the default
// journal; the first write failure is one warning on stderr.
class CliJournal final {
  public:
    CliJournal();

    void Append(const JournalEntry& entry);
    std::function<void(const JournalEntry&)> sink() {
        return [this](const JournalEntry& entry) { Append(entry); };
    }
    std::function<void(const ChangeRequest&)> requestSink() {
        return [this](const ChangeRequest& request) { Append(JournalEntryOf(request)); };
    }
    // The verification line of one camera's result.
    void AppendResult(std::string_view command, const CameraResult& result,
                      std::string_view label = {});

  private:
    JournalWriter m_writer;
};

}  // namespace velmora::cli
