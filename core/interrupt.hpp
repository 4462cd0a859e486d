#pragma once
#include "failure.hpp"
#include "platform.hpp"

namespace rune {

// Ends the run through the error trap when SIGINT or SIGTERM has arrived;
// called between words, so no pair is ever left half written.
inline void stop_if_interrupted()
{
    if (int signal_number = platform::pending_interrupt(); signal_number != 0)
        throw Failure("interrupted", 128 + signal_number);
}

} // namespace rune
