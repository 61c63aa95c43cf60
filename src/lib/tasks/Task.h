#pragma once
// Background work on a thread of its own. A worker object carries its own data and talks to its
// owner only by numbered messages with one value each; the messages, and then the notice of the
// worker's end, reach the owner's handlers on the owner's thread through the owner's dispatcher.
// The owner cancels through a stop token that the worker polls.

#include <any>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <thread>
#include <utility>

#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {

// One message between a task and its owner. Sender and receiver agree on the value's type for
// each code (std::any_cast checks it); an empty value means the code carries nothing. An object
// whose ownership passes travels as a std::shared_ptr that the sender then lets go of; a message
// that is never delivered (its owner gone) frees its value with the task, on the owner's thread.
struct TTaskMessage {
    int Code = 0;
    std::any Value;
};

// How a task ended; told to the owner after every message the worker sent.
struct TTaskEnd {
    bool Cancelled = false;    // cancellation had been asked for when the worker returned
    std::exception_ptr Error;  // what escaped the worker, or null
};

struct TTaskState;

// The worker's side of its task, handed to ITaskWorker::Execute for the duration of the run.
class TTaskContext {
  public:
    bool IsCancelled() const { return FToken.stop_requested(); }
    // For waits of the worker's own that should end on cancellation.
    std::stop_token StopToken() const { return FToken; }

    // Queues a message for the owner. While the channel is full it waits for room until
    // cancellation is asked; from then on it queues without waiting, so that an owner which
    // cancels and waits for the end is never held up by its own full channel, and what a
    // cancelled worker still reports (such as "cancelled") is not lost.
    void Send(int ACode, std::any AValue = {});

    // Waits for the next message the owner sent to the worker; none once cancellation is asked.
    std::optional<TTaskMessage> Receive();
    // The next message the owner sent, if one is waiting; for a worker that looks for a request
    // to stop between steps of its work.
    std::optional<TTaskMessage> TryReceive();

    // Takes what the worker built and no longer needs, to let it go on the task's thread once
    // the owner has been told of the end: freeing a model of a million lines takes longer than
    // an owner should wait to hear that its cancelled task stopped. Only memory belongs here,
    // never a file or a connection the owner may expect closed at the end. Destroying the task
    // still waits for it.
    void ReleaseAfterEnd(std::shared_ptr<const void> AObject);

  private:
    friend class TTask;
    TTaskContext(std::shared_ptr<TTaskState> AState, std::stop_token AToken)
        : FState(std::move(AState)), FToken(std::move(AToken)) {}

    std::shared_ptr<TTaskState> FState;
    std::stop_token FToken;
};

// The work of a task. The task owns the worker, runs Execute on its thread and destroys the
// worker there before the owner hears of the end.
class ITaskWorker {
  public:
    virtual ~ITaskWorker() = default;
    virtual void Execute(TTaskContext& AContext) = 0;
};

// Called on the owner's thread. Without OnEnd, an error that escaped the worker is rethrown on
// the owner's thread where the end is delivered, so that it never passes unnoticed.
struct TTaskHandlers {
    std::function<void(const TTaskMessage&)> OnMessage;
    std::function<void(const TTaskEnd&)> OnEnd;
};

constexpr std::size_t kDefaultTaskChannelCapacity = 1000;

// The owner's control of one running task; created and used on the owner's thread. The task
// starts at once. Handlers may destroy the task (the owner usually drops it when it ends).
// Destroying the task cancels it and waits for the worker to return and for what it handed to
// ReleaseAfterEnd to be let go; no handler runs after that, and messages still on their way are
// dropped.
class TTask {
  public:
    TTask(std::shared_ptr<ITaskDispatcher> ADispatcher, std::unique_ptr<ITaskWorker> AWorker,
          TTaskHandlers AHandlers, std::size_t AChannelCapacity = kDefaultTaskChannelCapacity);
    ~TTask();
    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;

    void Cancel() { FThread.request_stop(); }
    bool IsCancelling() const { return FThread.get_stop_token().stop_requested(); }

    // Blocks until the worker has returned and what it handed to ReleaseAfterEnd is let go. A
    // worker that may fill its channel must be cancelled first, since nothing is delivered while
    // the owner waits.
    void Wait();

    // Blocks until a message waits for ProcessPending or the worker has returned; for an owner
    // that drives the task to its end on its own thread, where waiting alone would never deliver
    // the messages the worker needs answered.
    void WaitForMessages();

    // Delivers now, on the calling thread, the messages that have arrived and, once the worker
    // has returned, the end.
    void ProcessPending();

    // Queues a message for the worker's Receive.
    void SendToWorker(int ACode, std::any AValue = {});

  private:
    std::shared_ptr<TTaskState> FState;
    std::jthread FThread;
};

}  // namespace lodestar
