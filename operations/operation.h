#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "operations/camera_outcome.h"
#include "protocol/search_packet.h"

namespace velmora {

// Where one camera of a job is; the window's cells and the command line's
// lines make the words.
enum class CameraState { kWaiting, kSending, kProving, kDone };

// Each batch of a search's answers as it arrives, repeats included.
using AnswerSink = std::function<void(const std::vector<SearchPacket>& answers)>;
// A search the job runs itself to prove its cameras (the command line's, one
// after its rounds and lightly again while a camera may still come back):
// every batch of answers goes to the sink; the message when it could not run.
using ProvingSearch = std::function<std::optional<std::string>(const AnswerSink& answers)>;

// One job for every operation on cameras, for the window and the command line
// alike: it starts, says where each camera is, can be cancelled (cameras not
// judged end cancelled, with what was sent) and ends with one result: an
// outcome per camera, or an error when it could not run.
class Operation : public QObject {
    Q_OBJECT

  public:
    explicit Operation(QObject* parent = nullptr);
    ~Operation() override;

    virtual bool running() const = 0;
    // Ends at once; cameras not judged yet are cancelled.
    virtual void Cancel() = 0;

    // Final once `finished` went out; in the order the job was given.
    const std::vector<CameraOutcome>& outcomes() const { return m_outcomes; }
    // Why it ended without judging its cameras (a search that could not run); empty otherwise.
    const std::string& error() const { return m_error; }

    // For the command line: runs an event loop of its own until the job
    // ends. A stop comes in through Cancel (a stop signal's handler calls it).
    // True when it ended without an error.
    bool exec();

  signals:
    void cameraStateChanged(int index, CameraState state);
    void finished();

  protected:
    void SetOutcomes(std::vector<CameraOutcome> outcomes) { m_outcomes = std::move(outcomes); }
    std::vector<CameraOutcome>& mutableOutcomes() { return m_outcomes; }
    void ClearResult();
    void SetError(std::string error) { m_error = std::move(error); }
    // Every camera of the job reached `state`.
    void AllCamerasAt(std::size_t count, CameraState state);

  private:
    std::vector<CameraOutcome> m_outcomes;
    std::string m_error;
};

}  // namespace velmora
