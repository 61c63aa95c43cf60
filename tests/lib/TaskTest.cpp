/*
 * Tests TTask, which runs an ITaskWorker on another thread and hands the worker's messages and its
 * end to the owner's handlers through a TQueueDispatcher, so handlers run only while the owner
 * drains that dispatcher. TLambdaWorker turns a lambda into a worker, and TRecorder keeps what the
 * handlers saw, flagging any message after the end and any call off the thread that built it. Each
 * test builds a task and then pumps the dispatcher with RunUntil or DrainPending until the end
 * arrives. The optional last constructor argument is the channel capacity, which limits how many
 * messages wait undelivered before the worker must wait for room.
 */
#include "lib/tasks/Task.h"

#include <gtest/gtest.h>

#include <any>
#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "lib/tasks/TaskDispatcher.h"

namespace lodestar {
namespace {

// Upper bound on every wait for a task, so a stuck task fails the test instead of hanging it.
constexpr auto kLimit = std::chrono::seconds(10);
// Code a worker sends once it has seen the cancellation; tests expect it as the last message.
constexpr int kCancelledCode = 102;

// Adapts a std::function to ITaskWorker so each test can write its worker inline.
class TLambdaWorker final : public ITaskWorker {
  public:
    explicit TLambdaWorker(std::function<void(TTaskContext&)> AWork) : FWork(std::move(AWork)) {}
    void Execute(TTaskContext& AContext) override { FWork(AContext); }

  private:
    std::function<void(TTaskContext&)> FWork;
};

// Returns a unique_ptr, the form in which the TTask constructor receives its worker.
std::unique_ptr<ITaskWorker> Worker(std::function<void(TTaskContext&)> AWork) {
    return std::make_unique<TLambdaWorker>(std::move(AWork));
}

// Sends numbered messages until cancelled, then says so.
void SendUntilCancelled(TTaskContext& AContext) {
    // The token is checked before each send, so once the cancellation is seen no numbered message
    // follows; each message carries its loop counter.
    for (int i = 0; !AContext.IsCancelled(); ++i) AContext.Send(1, i);
    AContext.Send(kCancelledCode);
}

// What an owner saw of its task, and where.
struct TRecorder {
    std::vector<TTaskMessage> Messages;
    std::optional<TTaskEnd> End;
    // Ored in, so one late message stays visible whatever comes after it.
    bool MessageAfterEnd = false;
    bool OffOwnerThread = false;
    // Taken when the recorder is built, on the test's thread, which is also the thread that drains
    // the dispatcher.
    std::thread::id OwnerThread = std::this_thread::get_id();

    // Both handlers capture this, so the recorder must outlive every task given these handlers.
    TTaskHandlers Handlers() {
        return {[this](const TTaskMessage& AMessage) {
                    MessageAfterEnd = MessageAfterEnd || End.has_value();
                    OffOwnerThread = OffOwnerThread || std::this_thread::get_id() != OwnerThread;
                    Messages.push_back(AMessage);
                },
                [this](const TTaskEnd& AEnd) {
                    OffOwnerThread = OffOwnerThread || std::this_thread::get_id() != OwnerThread;
                    End = AEnd;
                }};
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const TTaskMessage& message : Messages) codes.push_back(message.Code);
        return codes;
    }
};

class TaskTest : public ::testing::Test {
  protected:
    // True once the end handler has run; false if kLimit passes first.
    bool RunUntilEnded() {
        return FDispatcher->RunUntil([this] { return FOwner.End.has_value(); }, kLimit);
    }

    std::shared_ptr<TQueueDispatcher> FDispatcher = std::make_shared<TQueueDispatcher>();
    TRecorder FOwner;
};

TEST_F(TaskTest, DeliversEveryMessageInOrderOnTheOwnersThreadThenTheEnd) {
    constexpr int kCount = 300;
    // A channel of 3 makes the worker wait for room again and again.
    TTask task(FDispatcher, Worker([](TTaskContext& AContext) {
                   for (int i = 0; i < kCount; ++i) AContext.Send(5, i);
                   AContext.Send(6, std::string("text"));
                   AContext.Send(7);
               }),
               FOwner.Handlers(), 3);
    ASSERT_TRUE(RunUntilEnded());

    // kCount numbered messages plus the text one and the valueless one: 300 + 2 = 302.
    ASSERT_EQ(FOwner.Messages.size(), kCount + 2u);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(FOwner.Messages[i].Code, 5);
        EXPECT_EQ(std::any_cast<int>(FOwner.Messages[i].Value), i);
    }
    EXPECT_EQ(std::any_cast<std::string>(FOwner.Messages[kCount].Value), "text");
    EXPECT_EQ(FOwner.Messages[kCount + 1].Code, 7);
    // A send with only a code carries an empty std::any.
    EXPECT_FALSE(FOwner.Messages[kCount + 1].Value.has_value());
    EXPECT_FALSE(FOwner.MessageAfterEnd);
    EXPECT_FALSE(FOwner.OffOwnerThread);
    EXPECT_FALSE(FOwner.End->Cancelled);
    EXPECT_FALSE(FOwner.End->Error);
    // A worker that finishes normally leaves the task out of the cancelling state.
    EXPECT_FALSE(task.IsCancelling());
}

TEST_F(TaskTest, CancellingMidwayStopsAWorkerThatPollsTheToken) {
    constexpr std::size_t kCapacity = 4;
    constexpr std::size_t kCancelAfter = 5;
    std::unique_ptr<TTask> task;
    TTaskHandlers handlers = FOwner.Handlers();
    // Wraps the recorder's handler so that the fifth delivery cancels from inside a message
    // handler, on the owner's thread.
    handlers.OnMessage = [&, record = handlers.OnMessage](const TTaskMessage& AMessage) {
        record(AMessage);
        if (FOwner.Messages.size() == kCancelAfter) task->Cancel();
    };
    // The handler reads task only when a message is delivered, which needs the dispatcher pumped,
    // so task is already set by then.
    task = std::make_unique<TTask>(FDispatcher, Worker(SendUntilCancelled), handlers, kCapacity);
    ASSERT_TRUE(RunUntilEnded());

    EXPECT_TRUE(task->IsCancelling());
    EXPECT_TRUE(FOwner.End->Cancelled);
    EXPECT_FALSE(FOwner.End->Error);
    // The worker's last message still gets through after the cancellation, ahead of the end.
    EXPECT_EQ(FOwner.Codes().back(), kCancelledCode);
    // At most the full channel and the one send under way when the cancellation came.
    EXPECT_LE(FOwner.Messages.size(), kCancelAfter + kCapacity + 1 + 1);
}

TEST_F(TaskTest, CancelAndWaitOnAFullChannelNeitherDeadlocksNorLosesMessages) {
    constexpr std::size_t kCapacity = 2;
    std::atomic<int> sent = 0;
    TTask task(FDispatcher, Worker([&](TTaskContext& AContext) {
                   // sent goes up only after Send returns, so it counts completed sends; each
                   // message carries the count before the increment.
                   for (; !AContext.IsCancelled(); ++sent) AContext.Send(1, sent.load());
                   AContext.Send(kCancelledCode);
               }),
               FOwner.Handlers(), kCapacity);
    // Nothing is delivered meanwhile, so the worker soon waits for room that never comes.
    while (sent < static_cast<int>(kCapacity)) std::this_thread::yield();

    // Cancel has to release the worker waiting on the full channel, or Wait would never return;
    // nothing pumps the dispatcher in between.
    task.Cancel();
    task.Wait();
    // Delivers directly everything the dispatcher has not, messages first and the end last.
    task.ProcessPending();

    ASSERT_TRUE(FOwner.End.has_value());
    EXPECT_TRUE(FOwner.End->Cancelled);
    // Every Send that returned must show up, the one that was blocked when Cancel came included;
    // sent is read after Wait, when the worker has stopped.
    std::vector<int> expected(sent.load(), 1);
    expected.push_back(kCancelledCode);
    EXPECT_EQ(FOwner.Codes(), expected);
    EXPECT_FALSE(FOwner.MessageAfterEnd);
    // The wake-ups still queued in the dispatcher find nothing left to deliver.
    FDispatcher->DrainPending();
    EXPECT_EQ(FOwner.Messages.size(), expected.size());
}

// The owner's data is on the heap, so a delivery after the owner is gone shows as a
// use-after-free under AddressSanitizer, besides the count.
TEST_F(TaskTest, DestroyingTheOwnerWhileTheWorkerSendsStopsAllDelivery) {
    // The owner holds its task, so resetting the owner destroys the task while the worker may be
    // in the middle of a send.
    struct TOwner {
        std::vector<int> Seen;
        std::unique_ptr<TTask> Task;
    };
    int delivered = 0;
    // Rounds vary the capacity (1 + round % 5) and how many more deliveries to wait for (round %
    // 4): round 7 uses capacity 3 and waits for 3.
    for (int round = 0; round < 40; ++round) {
        auto owner = std::make_unique<TOwner>();
        TOwner* self = owner.get();
        owner->Task = std::make_unique<TTask>(FDispatcher, Worker(SendUntilCancelled),
                                              TTaskHandlers{[self, &delivered](const TTaskMessage& AMessage) {
                                                                self->Seen.push_back(AMessage.Code);
                                                                ++delivered;
                                                            },
                                                            [self, &delivered](const TTaskEnd&) {
                                                                self->Seen.push_back(-1);
                                                                ++delivered;
                                                            }},
                                              1 + round % 5);
        // Vary how far the owner has got: nothing delivered yet, or a few messages in.
        const int wanted = delivered + round % 4;
        ASSERT_TRUE(FDispatcher->RunUntil([&] { return delivered >= wanted; }, kLimit));
        // On every third round the worker gets a moment to fill the channel before the owner goes.
        if (round % 3 == 0) std::this_thread::yield();

        const int deliveredBefore = delivered;
        // Destroying the task must stop delivery; the wake-ups still queued are drained next and
        // must call no handler.
        owner.reset();
        FDispatcher->DrainPending();
        EXPECT_EQ(delivered, deliveredBefore) << "round " << round;
    }
}

TEST_F(TaskTest, AnEndHandlerMayDropItsTaskAndStartAnother) {
    std::unique_ptr<TTask> task;
    int ends = 0;
    // handlers is captured by reference, so the replacement task is built from the same handlers
    // while this lambda is running inside them.
    TTaskHandlers handlers{{}, [&](const TTaskEnd&) {
                               // The end handler destroys its own task during the call that
                               // delivers that end.
                               task.reset();
                               // Only the first end starts a new task, so after the second end
                               // task stays empty.
                               if (++ends == 1) {
                                   task = std::make_unique<TTask>(FDispatcher, Worker([](TTaskContext&) {}),
                                                                  handlers);
                               }
                           }};
    // The message handler is left empty, so only the ends are counted.
    task = std::make_unique<TTask>(FDispatcher, Worker([](TTaskContext& AContext) { AContext.Send(1); }),
                                   handlers);
    // Two ends: the first task's, then the replacement's.
    ASSERT_TRUE(FDispatcher->RunUntil([&] { return ends == 2; }, kLimit));
    EXPECT_FALSE(task);
}

TEST_F(TaskTest, AMessageHandlerThatDropsItsTaskReceivesNothingMore) {
    for (int round = 0; round < 20; ++round) {
        std::unique_ptr<TTask> task;
        std::vector<int> seen;
        task = std::make_unique<TTask>(FDispatcher, Worker(SendUntilCancelled),
                                       TTaskHandlers{[&](const TTaskMessage& AMessage) {
                                                         seen.push_back(AMessage.Code);
                                                         // Destroys the task from inside its own message
                                                         // handler on the third message; nothing more may
                                                         // follow, not even the end.
                                                         if (seen.size() == 3) task.reset();
                                                     },
                                                     [&](const TTaskEnd&) { seen.push_back(-1); }},
                                       2);
        // Waits until the handler has reset the task.
        ASSERT_TRUE(FDispatcher->RunUntil([&] { return !task; }, kLimit));
        FDispatcher->DrainPending();
        // No -1 end marker may appear.
        EXPECT_EQ(seen, (std::vector<int>{1, 1, 1})) << "round " << round;
    }
}

TEST_F(TaskTest, AnExceptionEscapingTheWorkerArrivesAsTheEndsError) {
    TTask task(FDispatcher, Worker([](TTaskContext& AContext) {
                   AContext.Send(1);
                   // Thrown after one send, so that message comes before the end carrying the
                   // error.
                   throw std::runtime_error("disk on fire");
               }),
               FOwner.Handlers());
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(FOwner.Codes(), std::vector<int>{1});
    EXPECT_FALSE(FOwner.End->Cancelled);
    ASSERT_TRUE(FOwner.End->Error);
    // Rethrows the stored exception_ptr to check its message; any other exception type would leave
    // the test uncaught.
    try {
        std::rethrow_exception(FOwner.End->Error);
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk on fire");
    }
}

TEST_F(TaskTest, WithoutAnEndHandlerTheWorkersErrorIsRethrownOnTheOwnersThread) {
    // An empty TTaskHandlers has no end handler, so the worker's error must come out of RunUntil
    // while it pumps the dispatcher.
    TTask task(FDispatcher, Worker([](TTaskContext&) { throw std::runtime_error("disk on fire"); }), {});
    // The predicate never holds, so only the rethrown error ends the call before kLimit.
    EXPECT_THROW(FDispatcher->RunUntil([] { return false; }, kLimit), std::runtime_error);
}

TEST_F(TaskTest, TheWorkerLooksForWaitingMessagesWithoutBlocking) {
    std::atomic<bool> stopQueued = false;
    TTask task(FDispatcher, Worker([&](TTaskContext& AContext) {
                   // The owner sends nothing until this first message arrives, so this TryReceive
                   // finds no message and false is sent.
                   AContext.Send(1, AContext.TryReceive().has_value());
                   while (!stopQueued) std::this_thread::yield();
                   // stopQueued is set only after SendToWorker, so the request is already waiting
                   // here.
                   std::optional<TTaskMessage> request = AContext.TryReceive();
                   AContext.Send(request ? request->Code : 0);
               }),
               FOwner.Handlers());
    ASSERT_TRUE(FDispatcher->RunUntil([this] { return !FOwner.Messages.empty(); }, kLimit));
    // Sent only after the first message has been seen, so the worker's first look cannot have
    // found it.
    task.SendToWorker(2);
    stopQueued = true;
    ASSERT_TRUE(RunUntilEnded());

    EXPECT_EQ(FOwner.Codes(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(std::any_cast<bool>(FOwner.Messages[0].Value));
}

TEST_F(TaskTest, TheWorkerReceivesTheOwnersMessagesUntilCancelled) {
    TTask task(FDispatcher, Worker([](TTaskContext& AContext) {
                   // Receive waits for the next message and returns empty once the task is
                   // cancelled, which ends the loop and the worker.
                   while (std::optional<TTaskMessage> message = AContext.Receive()) {
                       // Echoes the message with its code plus 100 and the same value: code 2
                       // comes back as 102.
                       AContext.Send(message->Code + 100, message->Value);
                   }
               }),
               FOwner.Handlers());
    task.SendToWorker(1, std::string("check"));
    task.SendToWorker(2);
    // Both echoes arrive before the cancellation, so neither is lost to it.
    ASSERT_TRUE(FDispatcher->RunUntil([this] { return FOwner.Messages.size() == 2; }, kLimit));
    task.Cancel();
    ASSERT_TRUE(RunUntilEnded());

    EXPECT_EQ(FOwner.Codes(), (std::vector<int>{101, 102}));
    EXPECT_EQ(std::any_cast<std::string>(FOwner.Messages[0].Value), "check");
    EXPECT_TRUE(FOwner.End->Cancelled);
}

// What a worker hands over for later is let go only after the owner heard of the end, and
// before destroying the task returns.
TEST_F(TaskTest, WhatTheWorkerReleasesAfterTheEndOutlivesTheEndButNotTheTask) {
    // Its destructor holds the task's thread until the owner has seen the end.
    struct TLarge {
        TLarge(std::shared_future<void> AMayGo, std::atomic<bool>& AGone) : MayGo(std::move(AMayGo)), Gone(AGone) {}
        ~TLarge() {
            // Holds whichever thread destroys the object until the test fulfils mayGo.
            MayGo.wait();
            Gone = true;
        }
        std::shared_future<void> MayGo;
        std::atomic<bool>& Gone;
    };
    std::promise<void> mayGo;
    std::atomic<bool> gone = false;
    auto task = std::make_unique<TTask>(FDispatcher, Worker([&](TTaskContext& AContext) {
                                            // The worker keeps no other reference, so the task
                                            // alone decides when this object goes.
                                            AContext.ReleaseAfterEnd(
                                                std::make_shared<TLarge>(mayGo.get_future().share(), gone));
                                        }),
                                        FOwner.Handlers());
    // The end reaches the owner while TLarge still exists, because mayGo is not yet fulfilled.
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_FALSE(gone);
    // Lets the destructor finish.
    mayGo.set_value();
    // Destroying the task waits for the release, so gone is already true when reset returns.
    task.reset();
    EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace lodestar
