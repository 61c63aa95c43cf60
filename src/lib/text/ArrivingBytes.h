#pragma once
// Bytes that one thread appends while another reads what has arrived so far: an archive member
// being inflated while the lines of its start are already parsed. The room is reserved whole
// when it is made and never moves, so that the reader can keep views into what arrived.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string_view>

namespace lodestar {

class TArrivingBytes {
  public:
    // Room for ACapacity bytes, taken as address space: memory is charged only for what arrives,
    // so the room may be a limit far above what comes. Huge pages back it where they can: a
    // member of megabytes is written once, and small pages would fault in one by one. Throws
    // std::bad_alloc.
    explicit TArrivingBytes(std::size_t ACapacity);
    // Clears what arrived before the room goes.
    ~TArrivingBytes();
    TArrivingBytes(const TArrivingBytes&) = delete;
    TArrivingBytes& operator=(const TArrivingBytes&) = delete;

    // The writer's side. False, and nothing added, when the piece does not fit.
    bool Append(std::string_view APiece);
    // No more bytes come; AWhole tells whether they are all there (false after a failure).
    void Finish(bool AWhole);

    struct TArrived {
        std::string_view Bytes;  // all that arrived, from the first byte on
        bool Finished = false;   // no more will come
        bool Whole = false;      // finished with every byte there
    };
    // The reader's side: waits until more than ASize bytes have arrived or the writer finished.
    TArrived WaitForMoreThan(std::size_t ASize) const;
    // Waits until the writer finished.
    TArrived WaitForEnd() const;

  private:
    template <class TDone>
    TArrived WaitUntil(TDone&& ADone) const;

    char* FData = nullptr;
    std::size_t FCapacity = 0;
    std::size_t FWritten = 0;  // the writer's own count; readers see FArrived
    mutable std::mutex FMutex;
    mutable std::condition_variable FChanged;
    std::size_t FArrived = 0;
    bool FFinished = false;
    bool FWhole = false;
};

}  // namespace lodestar
