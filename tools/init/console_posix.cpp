#include "console.h"

namespace r2t6 {

void writeText(std::FILE* stream, std::string_view utf8) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    std::fflush(stream);
}

void writeBytes(std::FILE* stream, std::string_view bytes) { writeText(stream, bytes); }

}  // namespace r2t6
