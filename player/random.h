#pragma once
// Uniform random numbers in [0, 1) for the movie's scripts.

#include <cstdint>
#include <random>

namespace mirtok::player {

class RandomSource {
  public:
    virtual ~RandomSource() = default;
    virtual double next() = 0;
};

// Reproducible: the same seed gives the same numbers on every machine.
class SeededRandom final : public RandomSource {
  public:
    explicit SeededRandom(std::uint32_t seed) : engine_(seed) {}
    double next() override;

  private:
    std::mt19937 engine_;
};

}  // namespace mirtok::player
