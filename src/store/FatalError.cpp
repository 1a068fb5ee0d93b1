#include "store/FatalError.h"

#include <cstdio>
#include <cstdlib>

namespace lumo::store {

std::string FatalError::message() const
{
    std::string m = "运行时出错!\n\n";
    if (code) m += "错误代码：" + std::to_string(*code) + "\n\n";
    if (!text.empty()) m += "错误信息：" + text + "\n";
    return m;
}

FatalError FatalError::noCurrentFile()
{
    return {std::nullopt, "未指定当前数据库或者指定数据库未打开"};
}

FatalError FatalError::noSuchField()
{
    return {std::nullopt, "指定字段不存在"};
}

FatalError FatalError::wrongArgumentType()
{
    return {11, "所提供参数的数据类型不符合要求"};
}

void defaultFatalHandler(const FatalError& error)
{
    std::fputs(error.message().c_str(), stderr);
    std::fflush(stderr);
    std::exit(-1);
}

} // namespace lumo::store
