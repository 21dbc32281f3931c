// Commands: the state object that update handlers fill, and the command maps
// that bind command numbers to their handlers.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>

namespace win {

// The size of the menu item record that every supported version accepts.
constexpr UINT kLegacyMenuItemInfoSize = static_cast<UINT>(offsetof(MENUITEMINFOA, hbmpItem));

// The record that sets a menu entry's label: the older size with MIIM_TYPE
// and MFT_STRING, as Windows 95 and NT 4.0 reject MIIM_STRING and the larger
// record. text must outlive the record.
MENUITEMINFOA MenuLabelRecord(const std::string &text);

// The state of one command as its update handler decides it. Made for a menu
// entry, it writes the label and the enabled state into the menu; made
// without a menu (before a command is dispatched), it only records them.
class CmdUI {
public:
    explicit CmdUI(UINT id) : id_(id) {}
    CmdUI(HMENU menu, UINT position, UINT id) : id_(id), menu_(menu), position_(position) {}

    UINT Id() const { return id_; }
    void Enable(bool on = true);
    void SetText(const std::string &text);
    bool IsEnabled() const { return enabled_; }
    const std::string &Text() const { return text_; }

private:
    UINT id_;
    HMENU menu_ = nullptr;
    UINT position_ = 0;
    bool enabled_ = true;
    std::string text_;
};

// Something that commands can be routed to.
class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // Runs the update handler bound to the command; false when none is bound.
    virtual bool UpdateCommand(UINT, CmdUI &) { return false; }
    // Runs the command handler bound to the command; false when none is bound.
    virtual bool ExecuteCommand(UINT) { return false; }
};

// One entry of a command map. Either member may be null.
template <class T>
struct CommandBinding {
    UINT id;
    void (T::*execute)();
    void (T::*update)(CmdUI &);
};

template <class T, size_t N>
bool UpdateFromMap(T *self, const CommandBinding<T> (&map)[N], UINT id, CmdUI &state) {
    for (const auto &entry : map) {
        if (entry.id == id && entry.update != nullptr) {
            (self->*entry.update)(state);
            return true;
        }
    }
    return false;
}

template <class T, size_t N>
bool ExecuteFromMap(T *self, const CommandBinding<T> (&map)[N], UINT id) {
    for (const auto &entry : map) {
        if (entry.id == id && entry.execute != nullptr) {
            (self->*entry.execute)();
            return true;
        }
    }
    return false;
}

}  // namespace win
