// libFuzzer target for the sidecar reader: any bytes as JSON text.
//
// The reader must never crash or over-read; a document it accepts has no
// more values than bytes, and its strings no more bytes than the text (an
// escape never expands beyond the bytes it was written with).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json_read.h"

namespace
{

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_json_read: %s\n", what);
    std::abort();
}

// Values in the document, and bytes in its strings and keys.
void measure(const json_value& v, size_t& values, size_t& text)
{
    values++;
    text += v.text.size();
    for (const json_value& item : v.items) measure(item, values, text);
    for (const std::string& key : v.keys) text += key.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    json_value doc;
    std::string error;
    if (!parse_json(text, doc, error)) {
        if (error.empty()) fail("refused without a reason");
        return 0;
    }
    size_t values = 0, bytes = 0;
    measure(doc, values, bytes);
    if (values > size || bytes > size) fail("more in the document than in the text");
    return 0;
}
