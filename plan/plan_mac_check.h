#pragma once

#include "cameras/camera_directory.h"
#include "plan/plan_check.h"

namespace velmora {

// A planned camera whose MAC two devices answer with is an error on its line
// ("two devices answer as M: from A and from B"): whichever took the request,
// the other would stay as it is, and the plan could not tell them apart. So is
// a camera that speaks ONVIF only: Velmora's requests cannot reach it.
void CheckPlannedMacs(PlanCheck& check, const CameraDirectory& cameras);

}  // namespace velmora
