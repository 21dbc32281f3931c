// The progress file's reading, apart from the file and process calls of
// UpdateGuard.cpp so that it builds and is tested anywhere.
#include "control/UpdateGuard.h"

std::string InstallerNameFromProgress(const std::string &progressText) {
    std::string::size_type firstEnd = progressText.find('\n');
    if (firstEnd == std::string::npos) return std::string();
    std::string::size_type lineStart = firstEnd + 1;
    std::string::size_type lineEnd = progressText.find('\n', lineStart);
    std::string line = progressText.substr(
        lineStart, lineEnd == std::string::npos ? std::string::npos : lineEnd - lineStart);
    std::string::size_type slash = line.rfind('\\');
    return slash == std::string::npos ? line : line.substr(slash + 1);
}
