#pragma once

#include <optional>
#include <string>

namespace velmora {

// Called before a password enters the process (read from a file or stdin,
// typed, or read from the keyring): from then on no core dump and no ptrace
// by another process of the same user can show it. Idempotent; the message
// when the kernel refused.
std::optional<std::string> HoldingSecrets();

// Whether the process may be dumped now (prctl's PR_GET_DUMPABLE).
bool ProcessIsDumpable();

}  // namespace velmora
