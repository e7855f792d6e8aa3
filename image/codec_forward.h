// The stand-in of one codec function: defined under the function's own name
// and with the parameters the library's header declares (the compiler holds
// the two to each other), it calls the library's function, found once.
#pragma once

#include <cstdlib>

#include "codec_library.h"

#define VELMORA_FORWARD(lib, ret, name, params, args)                                           \
    extern "C" ret name params                                                                  \
    {                                                                                           \
        static const auto real = reinterpret_cast<decltype(&name)>(codec_function(lib, #name)); \
        return real args;                                                                       \
    }

// The same for a function that never returns (it leaves by longjmp).
#define VELMORA_FORWARD_NORETURN(lib, name, params, args)                                       \
    extern "C" void name params                                                                 \
    {                                                                                           \
        static const auto real = reinterpret_cast<decltype(&name)>(codec_function(lib, #name)); \
        real args;                                                                              \
        std::abort();                                                                           \
    }
