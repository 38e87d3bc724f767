#include "operations/operation.h"

#include <QEventLoop>

namespace velmora {

Operation::Operation(QObject* parent) : QObject(parent) {}

Operation::~Operation() = default;

bool Operation::exec() {
    if (running()) {
        QEventLoop loop;
        connect(this, &Operation::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_error.empty();
}

void Operation::ClearResult() {
    m_outcomes.clear();
    m_error.clear();
}

void Operation::AllCamerasAt(std::size_t count, CameraState state) {
    for (std::size_t i = 0; i < count; ++i) {
        emit cameraStateChanged(static_cast<int>(i), state);
    }
}

}  // namespace velmora
