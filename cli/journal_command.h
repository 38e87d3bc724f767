#pragma once

#include <QStringList>

namespace velmora::cli {

// `velmora-cli journal`: prints the journal; no network.
int RunJournalCommand(const QStringList& arguments);

}  // namespace velmora::cli
