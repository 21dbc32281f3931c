// Prints what the platform and path functions see in a fresh process, one
// key=value line each. Wine reads its version setting when a process starts,
// and the path functions read the running program's own location, so the
// unit tests run copies of this program where and as they need them.
#include <cstdio>

#include "config/Platform.h"
#include "core/ProductState.h"

int main() {
    const bool detected = DetectPlatform();
    std::printf("detected=%d\n", detected ? 1 : 0);
    std::printf("platformName=%s\n", productState.platformName.c_str());
    std::printf("windows9xFamily=%d\n", IsWindows9xFamily() ? 1 : 0);
    std::printf("exeName=%s\n", GetOwnExeName().c_str());
    std::printf("ownDirectory=%s\n", GetOwnDirectory().c_str());
    std::printf("homeDirectory=%s\n", GetHomeDirectory().c_str());
    std::printf("webConsoleInstalled=%d\n", IsWebConsoleInstalled() ? 1 : 0);
    return 0;
}
