#pragma once
#include "core/base/failure.hpp"
#include "core/platform/platform.hpp"

namespace rune {

// Ends the run through the error trap when a stop signal has arrived;
// called between words (and by long work that writes nothing), so no pair
// is ever left half written.
inline void stop_if_interrupted()
{
    if (int signal_number = platform::pending_interrupt(); signal_number != 0)
        throw Failure("interrupted by " + platform::signal_name(signal_number), exit_signal_base + signal_number);
}

} // namespace rune
