// Stands in for the web server's program: records how it was called, one line
// per call in Apache.log beside itself, and ends.
#include <windows.h>

#include <string>

#include "LogBeside.h"

int main() { return AppendToLogBesideSelf("Apache.log", std::string(GetCommandLineA()) + "\r\n") ? 0 : 1; }
