#pragma once

#include <cstddef>
#include <vector>

#include "browser/camera_table_model.h"
#include "commands/command_prompts.h"
#include "commands/launcher.h"
#include "operations/operation_request.h"

namespace velmora {

// The operations that work on the table rather than on the cameras: ALL
// CLEAR, DELETE and the web pages. Requests to cameras go through the
// operations engine, which sends and proves them.
class ListOperations final {
  public:
    ListOperations(CameraTableModel& model, Launcher& launcher, CommandPrompts& prompts);

    // `selectedRows` in list order. Nothing happens without a selection,
    // except for LST_OP_ALL_CLEAR, which empties the table regardless; kinds
    // that send a request are not this class's. With no web browser set up,
    // LST_OP_WEB shows the pages' addresses to copy instead of opening them.
    void SendListOperation(ListOperation kind, const std::vector<std::size_t>& selectedRows);

  private:
    void OpenWebPages(const std::vector<std::size_t>& rows);

    CameraTableModel& m_model;
    Launcher& m_launcher;
    CommandPrompts& m_prompts;
};

}  // namespace velmora
