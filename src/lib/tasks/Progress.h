#pragma once
// A progress value that decides when a change is worth reporting, so that the number of reports
// does not grow with the number of steps: the first value at once, then according to the report
// mode, and always the final 100 %.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace lodestar {

// What a report check lets through besides the first value and a whole 100 %.
enum TVellProgressReport {
    // A whole percentage once the floor has passed and it rose by at least one; the exact value
    // once the ceiling has passed.
    ProgressReportNormal,
    // Each change of the whole percentage, as a whole number.
    ProgressReportAbsolutePercentOnly,
    // Every accepted value.
    ProgressReportAlways,
};

class IVellProgress;

using TVellProgressEvent = std::function<void(IVellProgress& ASender, double AProgress)>;
using TVellProgressClock = std::function<std::chrono::steady_clock::time_point()>;

class IVellProgress {
  public:
    virtual ~IVellProgress() = default;

    virtual std::int64_t GetMin() const = 0;
    virtual std::int64_t GetMax() const = 0;
    virtual std::int64_t GetPosition() const = 0;
    // The last computed percentage, Position / Max * 100 (100 when Max is 0).
    virtual double GetProgress() const = 0;
    virtual TVellProgressReport GetReportProgress() const = 0;
    // When the last report was made; none while nothing has been reported.
    virtual std::optional<std::chrono::steady_clock::time_point> GetTick() const = 0;
    virtual std::chrono::milliseconds GetFloor() const = 0;
    virtual std::chrono::milliseconds GetCeiling() const = 0;

    // A new maximum below the minimum lowers the minimum; a position beyond it is moved onto it.
    virtual void SetMax(std::int64_t AValue) = 0;
    // The minimum never rises above the maximum; a position below it is moved onto it.
    virtual void SetMin(std::int64_t AValue) = 0;
    // Taken only when the floor stays at or below the ceiling.
    virtual void SetFloor(std::chrono::milliseconds AValue) = 0;
    virtual void SetCeiling(std::chrono::milliseconds AValue) = 0;
    virtual void SetReportProgress(TVellProgressReport AValue) = 0;
    virtual void SetOnProgress(TVellProgressEvent AHandler) = 0;

    // Back to the minimum with nothing reported.
    virtual void Reset() = 0;
    // False when the value lies outside Min..Max, or equals the position after a report was made.
    virtual bool SetCurrentValue(std::int64_t AValue) = 0;
};

class TVellProgress final : public IVellProgress {
  public:
    TVellProgress(
        std::int64_t AMin, std::int64_t AMax,
        TVellProgressClock AClock = [] { return std::chrono::steady_clock::now(); });

    std::int64_t GetMin() const override { return FMin; }
    std::int64_t GetMax() const override { return FMax; }
    std::int64_t GetPosition() const override { return FCurrent; }
    double GetProgress() const override { return FProgress; }
    TVellProgressReport GetReportProgress() const override { return FReport; }
    std::optional<std::chrono::steady_clock::time_point> GetTick() const override { return FTick; }
    std::chrono::milliseconds GetFloor() const override { return FFloor; }
    std::chrono::milliseconds GetCeiling() const override { return FCeiling; }

    void SetMax(std::int64_t AValue) override;
    void SetMin(std::int64_t AValue) override;
    void SetFloor(std::chrono::milliseconds AValue) override;
    void SetCeiling(std::chrono::milliseconds AValue) override;
    void SetReportProgress(TVellProgressReport AValue) override { FReport = AValue; }
    void SetOnProgress(TVellProgressEvent AHandler) override { FOnProgress = std::move(AHandler); }

    void Reset() override;
    bool SetCurrentValue(std::int64_t AValue) override;

  private:
    void CheckReport();
    void Report(double AValue, std::chrono::steady_clock::time_point ANow);

    std::int64_t FMin;
    std::int64_t FMax;
    std::int64_t FCurrent;
    double FProgress = 0;
    double FLastProgress = 0;
    TVellProgressEvent FOnProgress;
    std::optional<std::chrono::steady_clock::time_point> FTick;
    TVellProgressReport FReport = ProgressReportNormal;
    std::chrono::milliseconds FFloor{250};
    std::chrono::milliseconds FCeiling{1000};
    TVellProgressClock FClock;
};

}  // namespace lodestar
