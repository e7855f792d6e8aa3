#include "codec_library.h"

#if VELMORA_LAZY_CODECS
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace
{

// The library file each codec is loaded from, by its SONAME: the build
// sets these to the libraries it was configured with.
const char* file_of(codec_library lib)
{
    switch (lib) {
        case codec_library::png:
            return VELMORA_PNG_SONAME;
        case codec_library::tiff:
            return VELMORA_TIFF_SONAME;
        case codec_library::fits:
            return VELMORA_FITS_SONAME;
        case codec_library::jpeg:
            return VELMORA_JPEG_SONAME;
    }
    return "";
}

struct loaded_library {
    std::once_flag once;
    void* handle = nullptr;
    codec_load status = codec_load::loaded;
    std::string error;
};

// The loader's own state, one entry a library, as the dynamic loader keeps
// its own: a library is loaded once in a process and stays loaded.
loaded_library& entry(codec_library lib)
{
    static loaded_library libraries[4];
    return libraries[static_cast<int>(lib)];
}

const loaded_library& loaded(codec_library lib)
{
    loaded_library& l = entry(lib);
    std::call_once(l.once, [&] {
        l.handle = dlopen(file_of(lib), RTLD_NOW | RTLD_LOCAL);
        if (l.handle != nullptr) return;
        const char* text = dlerror();
        const std::string why = text != nullptr ? text : "";
        // The loader's words when mapping the library ran out of memory.
        const bool memory = why.find("failed to map") != std::string::npos ||
                            why.find("allocate memory") != std::string::npos;
        l.status = memory ? codec_load::no_memory : codec_load::failed;
        l.error = std::string("the codec library ") + file_of(lib) + " can't be loaded" +
                  (why.empty() ? "" : " (" + why + ")");
    });
    return l;
}

[[noreturn]] void give_up(const std::string& line)
{
    std::fprintf(stderr, "%s.\n", line.c_str());
    std::exit(1);
}

}  // namespace

codec_load load_codec(codec_library lib, std::string& error)
{
    const loaded_library& l = loaded(lib);
    if (l.handle == nullptr) error = l.error;
    return l.status;
}

void* codec_function(codec_library lib, const char* name)
{
    const loaded_library& l = loaded(lib);
    if (l.handle == nullptr) give_up("Velmora: " + l.error);
    void* f = dlsym(l.handle, name);
    if (f == nullptr)
        give_up(std::string("Velmora: the codec library ") + file_of(lib) + " has no " + name);
    return f;
}

#else

// The codec libraries are linked at start: always there.
codec_load load_codec(codec_library, std::string&)
{
    return codec_load::loaded;
}

#endif
