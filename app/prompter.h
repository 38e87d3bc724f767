#pragma once

#include <QString>

#include "commands/command_prompts.h"
#include "plan/plan_prompts.h"
#include "report/report_prompts.h"
#include "update/update_prompts.h"

namespace velmora {

// Everything a window asks of the operator goes through here, so that tests can
// answer in its place: the messages, the file picker, the commands' dialogs and
// menu, the update's questions, the site plans' files and dialog and the
// report's site and file. One seam serves them all.
class Prompter : public CommandPrompts,
                 public UpdatePrompts,
                 public PlanPrompts,
                 public ReportPrompts {
  public:
    ~Prompter() override = default;

    // The update's messages look like every other message.
    void ShowUpdateMessage(const QString& text) final { ShowMessage(text); }
};

}  // namespace velmora
