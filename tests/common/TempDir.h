#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace lumo::test {

// A fresh folder under the system's temporary folder, removed with everything in it at the end.
class TempDir
{
public:
    TempDir()
    {
        std::random_device rd;
        const auto base = std::filesystem::temp_directory_path();
        do {
            m_path = base / ("lumo-test-" + std::to_string(rd()));
        } while (std::filesystem::exists(m_path));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() { removeTree(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // Paths in UTF-8, as the program's own functions take them.
    std::string str() const { return utf8(m_path); }
    std::string file(const std::string& name) const
    {
        return utf8(m_path / std::filesystem::path(std::u8string(name.begin(), name.end())));
    }

private:
    // Every entry is tried once. MinGW's std::filesystem::remove_all never returns when a file in
    // the tree is still open elsewhere (Windows keeps it listed until its last handle closes).
    static void removeTree(const std::filesystem::path& path)
    {
        std::error_code ec;
        if (std::filesystem::is_directory(std::filesystem::symlink_status(path, ec)))
            for (std::filesystem::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec))
                removeTree(it->path());
        std::filesystem::remove(path, ec);
    }

    static std::string utf8(const std::filesystem::path& path)
    {
        const std::u8string s = path.u8string();
        return std::string(s.begin(), s.end());
    }

    std::filesystem::path m_path;
};

inline std::vector<unsigned char> readBytes(const std::string& path)
{
    std::ifstream in(std::filesystem::path(std::u8string(path.begin(), path.end())), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::string& path, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(std::filesystem::path(std::u8string(path.begin(), path.end())),
                      std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace lumo::test
