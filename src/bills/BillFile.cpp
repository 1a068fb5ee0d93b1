#include "bills/BillFile.h"

#include "bills/XlsxTable.h"
#include "store/PlatformFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace lumo::bills {

namespace {

void fail(std::string* error, std::string text)
{
    if (error) *error = std::move(text);
}

bool hasXlsxExtension(const std::string& path)
{
    if (path.size() < 5) return false;
    std::string tail = path.substr(path.size() - 5);
    std::transform(tail.begin(), tail.end(), tail.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return tail == ".xlsx";
}

} // namespace

std::optional<std::string> billFileBytes(const std::string& path, std::string* error)
{
    const auto unreadable = [&] {
        fail(error, std::string("无法读取文件: ") + std::strerror(errno));
        return std::nullopt;
    };
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        store::openStream(store::nativePath(path), "rb"), &std::fclose);
    if (!file) return unreadable();
    std::string bytes;
    char buffer[1 << 16];
    while (true) {
        const std::size_t got = std::fread(buffer, 1, sizeof buffer, file.get());
        if (got == 0) break;
        if (bytes.size() + got > kMaxBillFileBytes) {
            fail(error, "文件太大: 账单文件不能超过 200 MB");
            return std::nullopt;
        }
        bytes.append(buffer, got);
    }
    if (std::ferror(file.get())) return unreadable();
    return bytes;
}

std::optional<BillTable> readBillFile(const std::string& path, std::string* error)
{
    const std::optional<std::string> bytes = billFileBytes(path, error);
    if (!bytes) return std::nullopt;
    if (hasXlsxExtension(path) || bytes->starts_with("PK\x03\x04")) return xlsxBytesRows(*bytes, error);
    return csvRows(billText(*bytes));
}

} // namespace lumo::bills
