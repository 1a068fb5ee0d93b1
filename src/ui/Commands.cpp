#include "ui/Commands.h"

#include <array>

namespace lumo::ui {

namespace {

constexpr std::array kToolbar = {
    ToolbarButton{"F1_导出", "导出到EXCEL文件", QStyle::SP_DialogSaveButton, Command::Export},
    ToolbarButton{"导入", "导入支付账单", QStyle::SP_DialogOpenButton, Command::Import},
    ToolbarButton{"F2_打印", "打印设置", QStyle::SP_FileDialogDetailedView, Command::Print},
    ToolbarButton{"F3_设置", "设置用户及当事人", QStyle::SP_FileDialogInfoView, Command::Settings},
    ToolbarButton{"F4_密码", "修改登录密码", QStyle::SP_DialogApplyButton, Command::ChangePassword},
    ToolbarButton{"F5_添加", "添加一条新记录", QStyle::SP_FileIcon, Command::AddCheckingPeople},
    ToolbarButton{"F6_修改", "修改被选中记录", QStyle::SP_FileDialogContentsView, Command::Modify},
    ToolbarButton{"F7_删除", "删除钩选记录", QStyle::SP_TrashIcon, Command::DeleteTicked},
    ToolbarButton{"F8_刷新", "重新读取记录", QStyle::SP_BrowserReload, Command::Reload},
    ToolbarButton{"F9_图表", "图表分析", QStyle::SP_ComputerIcon, Command::Chart},
    ToolbarButton{"F12_分析", "收支分析", QStyle::SP_FileDialogListView, Command::Report},
    ToolbarButton{"F10_备份", "备份还原", QStyle::SP_DriveHDIcon, Command::Backup},
    ToolbarButton{"F11_退出", "退出程序", QStyle::SP_DialogCloseButton, Command::Quit},
};

// The undo and redo items name the step they would take when the menu is shown.
constexpr std::array kContextMenu = {
    MenuItem{"撤销", Command::Undo},
    MenuItem{"重做", Command::Redo},
    MenuItem{nullptr, Command::Add},
    MenuItem{"添加新记录                F5", Command::Add},
    MenuItem{"修改记录                   F6", Command::Modify},
    MenuItem{nullptr, Command::Add},
    MenuItem{"删除钩选记录             F7", Command::DeleteTicked},
    MenuItem{"清空(非删除)", Command::ClearList},
    MenuItem{"全选/取消                  F2", Command::ToggleTicks},
    MenuItem{"重新读取                   F8", Command::Reload},
    MenuItem{nullptr, Command::Add},
    MenuItem{"修改登录密码             F4", Command::ChangePassword},
    MenuItem{"系统设置                   F3", Command::Settings},
    MenuItem{nullptr, Command::Add},
    MenuItem{"关于", Command::About},
};

constexpr std::array kTrayMenu = {
    MenuItem{"打开主页", Command::ShowFromTray}, MenuItem{"隐藏主页", Command::HideToTray},
    MenuItem{"打开统计", Command::Chart},        MenuItem{"备份还原", Command::Backup},
    MenuItem{"退出程序", Command::Quit},
};

struct Key
{
    int key;
    bool ctrl;
    Command command;
};

// The keys the program watches. F8 is not one of them, and the F2 the context menu names beside
// "全选/取消" prints: the ticks are toggled with Ctrl+A.
constexpr std::array kKeys = {
    Key{Qt::Key_F1, false, Command::Export},
    Key{Qt::Key_F2, false, Command::Print},
    Key{Qt::Key_F3, false, Command::Settings},
    Key{Qt::Key_F4, false, Command::ChangePassword},
    Key{Qt::Key_F5, false, Command::Add},
    Key{Qt::Key_F6, false, Command::Modify},
    Key{Qt::Key_F7, false, Command::DeleteTicked},
    Key{Qt::Key_F9, false, Command::OwnedChart},
    Key{Qt::Key_F10, false, Command::Backup},
    Key{Qt::Key_F11, false, Command::Quit},
    Key{Qt::Key_F12, false, Command::OwnedReport}, // the analysis window, owned like F9's chart
    Key{Qt::Key_F, true, Command::CreateAdministrator},
    Key{Qt::Key_A, true, Command::ToggleTicks},
    Key{Qt::Key_I, true, Command::Import},
    Key{Qt::Key_Z, true, Command::Undo},
    Key{Qt::Key_Y, true, Command::Redo},
};

} // namespace

std::span<const ToolbarButton> toolbarButtons()
{
    return kToolbar;
}

std::span<const MenuItem> contextMenuItems()
{
    return kContextMenu;
}

std::span<const MenuItem> trayMenuItems()
{
    return kTrayMenu;
}

std::optional<Command> commandOfKey(int key, bool ctrl)
{
    // A key without Ctrl in the table acts with Ctrl held too.
    for (const Key& k : kKeys)
        if (k.key == key && (k.ctrl == ctrl || !k.ctrl)) return k.command;
    return std::nullopt;
}

} // namespace lumo::ui
