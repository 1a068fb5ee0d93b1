#pragma once

#include <QStyle>

#include <optional>
#include <span>

namespace lumo::ui {

// What the main window can be asked to do. Some actions come in two forms, told apart by where they
// are asked from: the toolbar's add checks for people first, the menu's and the key's do not; the
// toolbar's and the tray's chart stands alone, the key's belongs to the main window; so does the
// analysis window.
enum class Command
{
    Export,
    Import,
    Print,
    Settings,
    ChangePassword,
    AddCheckingPeople,
    Add,
    Modify,
    DeleteTicked,
    Reload,
    Chart,
    OwnedChart,
    Report,
    OwnedReport,
    Backup,
    Quit,
    CreateAdministrator,
    ToggleTicks,
    ClearList,
    ShowFromTray,
    HideToTray,
    Undo,
    Redo,
    About,
};

// A toolbar button: its caption (also its object name), its tip and its image.
struct ToolbarButton
{
    const char* caption;
    const char* tip;
    QStyle::StandardPixmap image;
    Command command;
};

// A menu item; a null caption is a separator.
struct MenuItem
{
    const char* caption;
    Command command;
};

// The table of commands, as each place offers them, in the order shown.
std::span<const ToolbarButton> toolbarButtons();
std::span<const MenuItem> contextMenuItems();
std::span<const MenuItem> trayMenuItems();

// The command of a shortcut key, with Ctrl held or not; nothing for a key that is not one.
std::optional<Command> commandOfKey(int key, bool ctrl);

} // namespace lumo::ui
