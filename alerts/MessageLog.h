// The per-user message log: messages.log in a folder of its own, moved aside
// to messages.1.log (replacing the one before) when it reaches its size.
// A log that cannot be written loses lines, never more: every failure is a
// false result and the next line tries again. A log that cannot be moved
// aside (a reader holds it open without letting it be moved) loses nothing:
// the older log stays, the lines go on into the full one, and each line tries
// the move again.
#pragma once

#include <cstdint>
#include <string>

constexpr std::uint64_t kMessageLogLimitBytes = 1024 * 1024;

class MessageLogFile {
public:
    // folder: where the log lives; made on the first line when missing.
    explicit MessageLogFile(std::string folder, std::uint64_t limitBytes = kMessageLogLimitBytes)
        : folder_(std::move(folder)), limitBytes_(limitBytes) {}

    // Appends the line and a line end. Not thread-safe: its owner serialises
    // the calls.
    bool Append(const std::string &line);

    std::string Path() const { return folder_ + "\\messages.log"; }
    std::string RotatedPath() const { return folder_ + "\\messages.1.log"; }

private:
    std::string folder_;
    std::uint64_t limitBytes_;
};

// The user's local application data folder, or empty where the system has
// none (the Windows 95 family without the shell folder library).
std::string LocalAppDataFolder();

// The product's folder for its log below the local application data folder,
// or empty when there is none.
std::string MessageLogFolder(const std::string &productName);
