// Memory, or a thread, that a run can't have: one line and status 1, never
// an abort.
#pragma once

#include <new>
#include <system_error>

// The line of every program whose memory runs out.
inline constexpr const char* memory_failed_line = "Memory allocation failed.\n";

// body()'s status; when memory can't be had anywhere in it (std::bad_alloc)
// or a thread can't be started (std::system_error for want of resources),
// exhausted()'s instead, which writes the program's line and gives 1.
template <class Body, class Exhausted>
int run_within_resources(const Body& body, const Exhausted& exhausted)
{
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return exhausted();
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::resource_unavailable_try_again) throw;
        return exhausted();
    }
}
