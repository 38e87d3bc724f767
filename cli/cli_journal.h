#pragma once

#include "journal/journal_file.h"

namespace velmora::cli {

// The command line's journal: requests and outcomes go to the default
// journal; the first write failure is one warning on stderr.
class CliJournal final {
  public:
    CliJournal();

    void Append(const JournalEntry& entry);
    JournalSink sink() {
        return [this](const JournalEntry& entry) { Append(entry); };
    }

  private:
    JournalWriter m_writer;
};

}  // namespace velmora::cli
