#include "store/ErrorCode.h"

#include <cerrno>

namespace lumo::store {

std::string_view errorMessage(int code)
{
    switch (code) {
    case err::None: return "";
    case err::FileNotFound: return "指定文件未找到";
    case err::BadPath: return "无效的路径";
    case err::TooManyOpenFiles: return "打开文件过多";
    case err::AccessDenied: return "指定文件不能被访问";
    case err::InvalidHandle: return "无效的文件号";
    case err::SeekFailed: return "文件指针定位失败";
    case err::HardwareFault: return "访问文件时硬件产生故障";
    case err::SharingViolation: return "访问文件时产生共享冲突";
    case err::LockViolation: return "加锁文件失败";
    case err::DiskFull: return "磁盘空间不够";
    case err::EndOfFile: return "已经到达文件尾";
    case err::NoFields: return "字段数目必须大于 0 ";
    case err::BadFieldType: return "无效的字段类型";
    case err::BadFieldName:
        return "无效的字段名称。名称首字符必须为全半角字母或汉字，其他字符必须为全半角字母、全半角数字或汉字"
               "。"
               "名称长度必须小于 16 字符";
    case err::BadFieldWidth: return "无效的字段尺寸";
    case err::DuplicateFieldName: return "存在重复的字段名称";
    case err::NotRecordFile: return "指定文件不是数据库文件";
    case err::VersionTooHigh: return "指定数据库文件版本太高，无法读入，请升级系统软件";
    case err::BadAlias:
        return "无效的别名。别名首字符必须为全半角字母或汉字，其他字符必须为全半角字母、全半角数字或汉字";
    case err::NotOpen: return "当前未打开数据库";
    case err::LockFailed: return "加锁失败";
    case err::UnlockFailed: return "解锁失败";
    case err::MemoOpenFailed: return "读入数据库辅助文件失败";
    case err::MemoVersionMismatch: return "数据库辅助文件的版本与数据库本身不一致";
    case err::MemoDamaged: return "指定文件不是数据库辅助文件或已被损坏";
    case err::AlreadyOpen: return "指定数据库已经被打开";
    case err::OutOfMemory: return "分配内存空间失败";
    case err::FieldReadFailed: return "读指定字段失败";
    case err::FileSizeError: return "数据库文件尺寸错误";
    case err::MemoCreateFailed: return "创建数据库辅助文件失败";
    case err::NoCurrentRecord: return "现行记录不存在";
    case err::RecordReadFailed: return "读记录失败";
    case err::CountReadFailed: return "取数据库记录数失败";
    case err::NotOpenByName: return "未打开指定数据库";
    case err::NoCurrentFile: return "未设置当前数据库";
    case err::TypeMismatch: return "所提供数据的类型与字段类型不匹配";
    case err::WrongPassword: return "未提供数据库访问密码或提供了错误的密码";
    case err::PasswordChangeFailed: return "修改访问密码时更新数据库数据失败";
    case err::BadPassword: return "无效的密码文本";
    default: return "未知错误";
    }
}

std::string systemErrorMessage(int error)
{
    // The wording of the C library's own Chinese messages, which the user may know from elsewhere.
    switch (error) {
    case EPERM: return "不允许的操作";
    case ENOENT: return "没有那个文件或目录";
    case EIO: return "输入/输出错误";
    case ENXIO: return "没有那个设备或地址";
    case ENOMEM: return "无法分配内存";
    case EACCES: return "权限不够";
    case EBUSY: return "设备或资源忙";
    case EEXIST: return "文件已存在";
    case EXDEV: return "无效的跨设备链接";
    case ENODEV: return "没有那个设备";
    case ENOTDIR: return "不是目录";
    case EISDIR: return "是一个目录";
    case EINVAL: return "无效的参数";
    case ENFILE: return "系统中打开的文件过多";
    case EMFILE: return "打开的文件过多";
    case ETXTBSY: return "文本文件忙";
    case EFBIG: return "文件过大";
    case ENOSPC: return "设备上没有空间";
    case EROFS: return "只读文件系统";
    case EAGAIN: return "资源暂时不可用";
    case ENAMETOOLONG: return "文件名过长";
    case ENOTEMPTY: return "目录非空";
    case ELOOP: return "符号链接的层数过多";
#ifdef EDQUOT
    case EDQUOT: return "超出磁盘限额";
#endif
    default: return "系统错误 " + std::to_string(error);
    }
}

} // namespace lumo::store
