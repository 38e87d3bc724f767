#pragma once

#include <QString>

namespace velmora {

class PlanSession;

// What the site plans ask of the operator; the window answers with its file
// dialogs and the plan dialog, tests in code. An empty path is a cancel.
class PlanPrompts {
  public:
    virtual ~PlanPrompts() = default;

    virtual QString PickPlanToSave() = 0;
    virtual QString PickPlanToOpen() = 0;
    // Shows the check and lets the operator apply it; the session carries on
    // after the dialog closes, so nothing sent goes unverified.
    virtual void ShowPlan(PlanSession& session) = 0;
};

}  // namespace velmora
