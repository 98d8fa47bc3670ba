#pragma once
// The player's millisecond clock, injectable so that tests and tools run on manual time.

#include <chrono>

namespace mirtok::player {

class MillisecondClock {
  public:
    virtual ~MillisecondClock() = default;
    virtual double nowMs() const = 0;
};

class SteadyClock final : public MillisecondClock {
  public:
    double nowMs() const override {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_)
            .count();
    }

  private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

class ManualClock final : public MillisecondClock {
  public:
    double nowMs() const override { return now_; }
    void advance(double ms) { now_ += ms; }

  private:
    double now_ = 0;
};

}  // namespace mirtok::player
