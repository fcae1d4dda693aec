// The millisecond tick count: a steady clock read as an unsigned 32-bit number
// that wraps after about 49.7 days, like the platform counter the providers'
// timing rules were written for.
#pragma once

#include <chrono>
#include <cstdint>

namespace vantorel {

inline std::uint32_t tickCount() {
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace vantorel
