#include "map_record_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "detect_format.h"

namespace
{

using status = record_text_status;

// An open file, closed when it goes.
struct open_file {
    std::FILE* f = nullptr;
    ~open_file()
    {
        if (f != nullptr) std::fclose(f);
    }
};

bool read_exactly(std::FILE* f, void* to, size_t n)
{
    return std::fread(to, 1, n, f) == n;
}

uint32_t get32(const unsigned char* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
           static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// PNG: the chunks after the signature up to the first IDAT; the record is
// the text of the first iTXt (uncompressed) or tEXt chunk under its keyword.
// Every chunk read is checked against its CRC.
status png_record(std::FILE* f, std::string& text)
{
    const std::string_view keyword = record_png_keyword;
    if (std::fseek(f, 8, SEEK_SET) != 0) return status::unreadable;
    for (;;) {
        unsigned char head[8];
        if (!read_exactly(f, head, 8)) return status::unreadable;
        const uint32_t length = get32(head);
        if (length > 0x7fffffffu) return status::unreadable;
        const std::string_view type(reinterpret_cast<const char*>(head + 4), 4);
        if (type == "IDAT" || type == "IEND") return status::absent;
        if (type != "iTXt" && type != "tEXt") {
            if (std::fseek(f, static_cast<long>(length) + 4, SEEK_CUR) != 0)
                return status::unreadable;
            continue;
        }
        // A text chunk: its keyword first, so that a long text under another
        // keyword is passed over unread.
        if (length > max_record_bytes + keyword.size() + 5) {
            if (std::fseek(f, static_cast<long>(length) + 4, SEEK_CUR) != 0)
                return status::unreadable;
            continue;
        }
        std::vector<unsigned char> data(length);
        unsigned char crc_bytes[4];
        if (!read_exactly(f, data.data(), length) || !read_exactly(f, crc_bytes, 4))
            return status::unreadable;
        uLong crc = crc32(0, head + 4, 4);
        crc = crc32(crc, data.data(), static_cast<uInt>(length));
        if (static_cast<uint32_t>(crc) != get32(crc_bytes)) return status::unreadable;
        const unsigned char* end = data.data() + length;
        const unsigned char* nul =
            std::find(static_cast<const unsigned char*>(data.data()), end, 0);
        if (nul == end || std::string_view(reinterpret_cast<const char*>(data.data()),
                                           nul - data.data()) != keyword)
            continue;
        const unsigned char* p = nul + 1;
        if (type == "iTXt") {
            // Compression flag and method, then the language tag and the
            // translated keyword, each ending in NUL.
            if (end - p < 2 || p[0] != 0) continue;  // compressed: not ours
            p += 2;
            for (int field = 0; field < 2; field++) {
                p = std::find(p, end, 0);
                if (p == end) return status::unreadable;
                p++;
            }
        }
        if (static_cast<size_t>(end - p) > max_record_bytes) return status::too_large;
        text.assign(reinterpret_cast<const char*>(p), end - p);
        return status::found;
    }
}

bool is_whitespace(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Netpbm: the header's comments up to its third number (maxval); the record
// is the rest of the first comment line that starts with its words.
status netpbm_record(std::FILE* f, std::string& text)
{
    const std::string_view prefix = record_netpbm_comment;
    if (std::fseek(f, 2, SEEK_SET) != 0) return status::unreadable;
    int numbers = 0;
    bool in_number = false;
    for (;;) {
        int c = std::getc(f);
        if (c == EOF) return status::unreadable;
        if (c == '#') {
            if (in_number) numbers++;
            in_number = false;
            std::string line;
            while ((c = std::getc(f)) != EOF && c != '\n' && c != '\r') {
                // A comment longer than any record: no need to keep all of it.
                if (line.size() <= prefix.size() + max_record_bytes + 1)
                    line += static_cast<char>(c);
            }
            if (line.size() > 0 && line[0] == ' ' &&
                std::string_view(line).substr(1, prefix.size()) == prefix) {
                if (line.size() - 1 - prefix.size() > max_record_bytes) return status::too_large;
                text = line.substr(1 + prefix.size());
                return status::found;
            }
            if (c == EOF) return status::unreadable;
            continue;
        }
        if (is_whitespace(c)) {
            if (in_number && ++numbers == 3) return status::absent;
            in_number = false;
        } else if (c >= '0' && c <= '9') {
            in_number = true;
        } else {
            return status::absent;  // not a header we read records from
        }
    }
}

// A FITS card's quoted string from column 11 on, '' standing for one quote,
// trailing blanks dropped (they are not part of a FITS string).
bool card_string(std::string_view line, std::string& part)
{
    size_t i = 10;
    while (i < line.size() && line[i] == ' ') i++;
    if (i == line.size() || line[i] != '\'') return false;
    part.clear();
    for (i++;; i++) {
        if (i == line.size()) return false;
        if (line[i] != '\'') {
            part += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '\'') {
            part += '\'';
            i++;
        } else {
            break;
        }
    }
    while (!part.empty() && part.back() == ' ') part.pop_back();
    return true;
}

// Whether the card's name field (columns 1-8) is `name`, blank-padded.
bool card_named(std::string_view line, std::string_view name)
{
    return line.substr(0, name.size()) == name &&
           line.substr(name.size(), 8 - name.size()).find_first_not_of(' ') ==
               std::string_view::npos;
}

// FITS: the primary header's cards up to END; the record is the string
// value of its keyword, continued on CONTINUE cards while it ends in '&'.
status fits_record(std::FILE* f, std::string& text)
{
    constexpr size_t card = 80, block = 2880;
    // A record of max_record_bytes takes about 16 000 cards of 67 characters.
    constexpr size_t max_blocks = 1000;
    if (std::fseek(f, 0, SEEK_SET) != 0) return status::unreadable;
    std::string value, part;
    bool reading = false, complete = false;
    char b[block];
    for (size_t n = 0; n < max_blocks && !complete; n++) {
        if (!read_exactly(f, b, block)) return status::unreadable;
        for (size_t c = 0; c < block && !complete; c += card) {
            const std::string_view line(b + c, card);
            if (reading) {
                // A last '&' without a CONTINUE card after it ends the text.
                if (!card_named(line, "CONTINUE")) {
                    complete = true;
                    break;
                }
            } else {
                if (card_named(line, "END")) return status::absent;
                if (!card_named(line, record_fits_keyword) || line.substr(8, 2) != "= ") continue;
            }
            if (!card_string(line, part)) return status::unreadable;
            reading = !part.empty() && part.back() == '&';
            if (reading) part.pop_back();
            value += part;
            if (value.size() > max_record_bytes) return status::too_large;
            complete = !reading;
        }
    }
    if (!complete) return status::unreadable;
    text = value;
    return status::found;
}

}  // namespace

record_text_status read_map_record_text(const char* path, std::string& text)
{
    text.clear();
    const int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return status::unreadable;
    struct stat st {
    };
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return S_ISREG(st.st_mode) ? status::unreadable : status::not_regular;
    }
    open_file file{fdopen(fd, "rb")};
    if (file.f == nullptr) {
        close(fd);
        return status::unreadable;
    }
    unsigned char head[format_magic_bytes];
    const size_t n = std::fread(head, 1, sizeof head, file.f);
    status s = status::absent;
    switch (detect_format(head, n)) {
        case image_format::png:
            s = png_record(file.f, text);
            break;
        case image_format::netpbm:
            if (n >= 2 && (head[1] == '5' || head[1] == '6')) s = netpbm_record(file.f, text);
            break;
        case image_format::fits:
            s = fits_record(file.f, text);
            break;
        default:
            break;
    }
    if (s != status::found) text.clear();
    return s;
}
