#include "lib/tasks/Task.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>
#include <vector>

namespace lodestar {

struct TTaskState {
    TTaskState(std::shared_ptr<ITaskDispatcher> ADispatcher, TTaskHandlers AHandlers, std::size_t ACapacity)
        : Dispatcher(std::move(ADispatcher)), Handlers(std::move(AHandlers)), Capacity(ACapacity) {}

    const std::shared_ptr<ITaskDispatcher> Dispatcher;

    // Touched on the owner's thread only.
    const TTaskHandlers Handlers;
    bool Released = false;  // the owner's TTask is gone: deliver nothing more
    bool EndDelivered = false;

    // Shared between the worker and the owner, under Lock.
    const std::size_t Capacity;
    std::mutex Lock;
    std::condition_variable_any RoomFreed;
    std::condition_variable_any InboxFilled;
    std::condition_variable_any OutboxFilled;  // a message or the end waits for the owner
    std::deque<TTaskMessage> Outbox;
    std::deque<TTaskMessage> Inbox;
    bool Finished = false;
    TTaskEnd End;

    // Touched on the worker's thread only.
    std::vector<std::shared_ptr<const void>> AfterEnd;
};

namespace {

// Runs on the owner's thread. Each handler may destroy the owner's TTask, so the state is held
// here and Released is checked before every call.
void DeliverPending(std::shared_ptr<TTaskState> AState) {
    TTaskState& state = *AState;
    while (!state.Released) {
        std::unique_lock lock(state.Lock);
        if (!state.Outbox.empty()) {
            TTaskMessage message = std::move(state.Outbox.front());
            state.Outbox.pop_front();
            lock.unlock();
            state.RoomFreed.notify_all();
            if (state.Handlers.OnMessage) state.Handlers.OnMessage(message);
        } else if (state.Finished && !state.EndDelivered) {
            state.EndDelivered = true;
            const TTaskEnd end = state.End;
            lock.unlock();
            if (state.Handlers.OnEnd) {
                state.Handlers.OnEnd(end);
            } else if (end.Error) {
                std::rethrow_exception(end.Error);
            }
        } else {
            return;
        }
    }
}

// One wake-up per message or end: a wake-up finding nothing left (an earlier one or
// ProcessPending delivered it) does nothing, and one that ends early in a throwing handler
// leaves the later messages to their own wake-ups.
void PostDelivery(const std::shared_ptr<TTaskState>& AState) {
    AState->Dispatcher->Post([weakState = std::weak_ptr<TTaskState>(AState)] {
        if (std::shared_ptr<TTaskState> state = weakState.lock()) DeliverPending(std::move(state));
    });
}

// Called under the state's lock with a message waiting.
TTaskMessage TakeInboxFront(TTaskState& AState) {
    TTaskMessage message = std::move(AState.Inbox.front());
    AState.Inbox.pop_front();
    return message;
}

}  // namespace

void TTaskContext::Send(int ACode, std::any AValue) {
    {
        std::unique_lock lock(FState->Lock);
        FState->RoomFreed.wait(lock, FToken, [this] { return FState->Outbox.size() < FState->Capacity; });
        FState->Outbox.push_back({ACode, std::move(AValue)});
    }
    FState->OutboxFilled.notify_all();
    PostDelivery(FState);
}

std::optional<TTaskMessage> TTaskContext::Receive() {
    std::unique_lock lock(FState->Lock);
    FState->InboxFilled.wait(lock, FToken, [this] { return !FState->Inbox.empty(); });
    if (FToken.stop_requested()) return std::nullopt;
    return TakeInboxFront(*FState);
}

void TTaskContext::ReleaseAfterEnd(std::shared_ptr<const void> AObject) {
    FState->AfterEnd.push_back(std::move(AObject));
}

std::optional<TTaskMessage> TTaskContext::TryReceive() {
    std::lock_guard lock(FState->Lock);
    if (FState->Inbox.empty()) return std::nullopt;
    return TakeInboxFront(*FState);
}

TTask::TTask(std::shared_ptr<ITaskDispatcher> ADispatcher, std::unique_ptr<ITaskWorker> AWorker,
             TTaskHandlers AHandlers, std::size_t AChannelCapacity)
    : FState(std::make_shared<TTaskState>(std::move(ADispatcher), std::move(AHandlers), AChannelCapacity)) {
    FThread = std::jthread([state = FState, worker = std::move(AWorker)](std::stop_token AToken) mutable {
        TTaskEnd end;
        {
            TTaskContext context(state, AToken);
            try {
                worker->Execute(context);
            } catch (...) {
                end.Error = std::current_exception();
            }
        }
        // The worker's own data (open files, connections) is gone before the owner hears of the end.
        worker.reset();
        end.Cancelled = AToken.stop_requested();
        {
            std::lock_guard lock(state->Lock);
            state->Finished = true;
            state->End = std::move(end);
        }
        state->OutboxFilled.notify_all();
        PostDelivery(state);
        state->AfterEnd.clear();
    });
}

TTask::~TTask() {
    FState->Released = true;
    FThread.request_stop();
    Wait();
}

void TTask::Wait() {
    if (FThread.joinable()) FThread.join();
}

void TTask::WaitForMessages() {
    std::unique_lock lock(FState->Lock);
    FState->OutboxFilled.wait(lock, [this] { return !FState->Outbox.empty() || FState->Finished; });
}

void TTask::ProcessPending() {
    DeliverPending(FState);
}

void TTask::SendToWorker(int ACode, std::any AValue) {
    {
        std::lock_guard lock(FState->Lock);
        FState->Inbox.push_back({ACode, std::move(AValue)});
    }
    FState->InboxFilled.notify_all();
}

}  // namespace lodestar
