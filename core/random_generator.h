#pragma once
// The program's pseudo-random generator: the classic 15-bit linear congruential one (values 0
// to 32767) that the player's shuffle order and the wave editor's patterns are drawn from.
// Seeded once at start-up; main thread only.
#include <cstdint>

namespace orvix {

class random_generator {
public:
    explicit random_generator(std::uint32_t seed = 1) : state_(seed) {}

    void seed(std::uint32_t seed) { state_ = seed; }
    int next() {
        state_ = state_ * 214013u + 2531011u;
        return static_cast<int>((state_ >> 16) & 0x7fff);
    }
    // A value from 0 to bound - 1 (bound at least 1); bounds past 32768 take two draws.
    std::uint32_t below(std::uint32_t bound) {
        std::uint32_t r = static_cast<std::uint32_t>(next());
        if (bound > 0x8000) r = r << 15 | static_cast<std::uint32_t>(next());
        return r % bound;
    }

private:
    std::uint32_t state_;
};

// The one generator of the program.
inline random_generator& program_random() {
    static random_generator generator;
    return generator;
}

}  // namespace orvix
