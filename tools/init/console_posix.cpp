#include "console.h"

namespace r2t6 {

// The flush is where a full disk or a closed pipe shows up: the bytes may
// all have gone into the buffer.
bool writeText(std::FILE* stream, std::string_view utf8) {
    const bool all = std::fwrite(utf8.data(), 1, utf8.size(), stream) == utf8.size();
    return std::fflush(stream) == 0 && all && !std::ferror(stream);
}

bool writeBytes(std::FILE* stream, std::string_view bytes) { return writeText(stream, bytes); }

}  // namespace r2t6
