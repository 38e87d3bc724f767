#pragma once

#include <span>
#include <string>
#include <string_view>

#include "cameras/camera_columns.h"
#include "cameras/camera_list.h"
#include "cameras/onvif_facts.h"
#include "cameras/row_mark.h"

namespace velmora {

// What a flag says of a camera, in one sentence; empty for a name no flag has.
std::string_view RowFlagMeaning(std::string_view flagName);

// The details of one camera as the operator reads and copies them: each
// shown column's title and text, each raised flag with its meaning, and the
// last command's outcome in full (null: none since the last command).
// A camera that spoke ONVIF adds what it said (OnvifFactsText).
std::string CameraDetailsText(std::span<const ColumnSpec> columns, const CameraRowTexts& texts,
                              const RowFlags& flags, const RowMark* outcome,
                              const OnvifFacts* onvif = nullptr);

// What an ONVIF device said of itself, a line each, only what it answered:
// maker, model, serial, hostname, clock offset, endpoint, XAddrs (the one
// used, or that none could be), scopes, how far it let us in and why it
// stopped short.
std::string OnvifFactsText(const OnvifFacts& facts);
// "open", "signed", "needs credentials", "not authorized", "unreachable".
std::string_view OnvifAccessText(OnvifAccess access);

}  // namespace velmora
