#pragma once

#include <QDialog>

#include "commands/command_prompts.h"

namespace velmora {

// What a screen reader says of the IP change dialog and of the DHCP and
// automatic address dialog: the labels' texts keep their template's words,
// the names say what each field holds.
void NameIpChangeControls(QDialog& dialog);
void NameSelectControls(QDialog& dialog, SelectMode mode);

}  // namespace velmora
