/*
 * Reads and writes the file of bill-import category rules. Loading stops at kMostRules rules and
 * passes over malformed lines. Saving drops rules with an empty side and turns tabs and line
 * breaks into spaces, so each rule stays one tab-split line. The file is replaced only after the
 * whole text has reached a temporary file.
 */
#include "app/ImportRules.h"

#include "data/DataFiles.h"
#include "store/ErrorCode.h"
#include "store/PlatformFile.h"
#include "store/TemporaryFile.h"

#include <cerrno>
#include <cstdio>
#include <fstream>

namespace lumo::app {

namespace {

// A rule file this long is not one the program wrote; reading stops there.
constexpr std::size_t kMostRules = 10'000;

// Tabs and line breaks would break the file's lines; a rule's texts never need them.
std::string oneLine(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return out;
}

} // namespace

std::string importRulesPath(const std::string& runDir)
{
    return data::dataFolder(runDir) + "/import-rules.txt";
}

std::vector<bills::CategoryRule> loadImportRules(const std::string& runDir)
{
    std::vector<bills::CategoryRule> rules;
    std::ifstream in(store::nativePath(importRulesPath(runDir)), std::ios::binary);
    std::string line;
    // A missing or unreadable file fails the first getline, which gives no rules.
    while (rules.size() < kMostRules && std::getline(in, line)) {
        // Strips the CR of a CRLF line ending so that it does not end up in the category.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const std::size_t tab = line.find('\t');
        // Splits at the first tab, so the line A<tab>B<tab>C gives the category B<tab>C; a line
        // that starts or ends with its tab is passed over.
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) continue;
        rules.push_back({line.substr(0, tab), line.substr(tab + 1)});
    }
    return rules;
}

bool saveImportRules(const std::string& runDir, const std::vector<bills::CategoryRule>& rules,
                     std::string* error)
{
    std::string text;
    for (const bills::CategoryRule& rule : rules)
        if (!rule.contains.empty() && !rule.category.empty())
            text += oneLine(rule.contains) + '\t' + oneLine(rule.category) + '\n';
    const std::string path = importRulesPath(runDir);
    store::TemporaryFile temporary;
    std::string reason;
    if (const int code = temporary.create(path); code != 0) {
        reason = store::errorMessage(code);
    } else {
        // Cleared so that only an error from this open, write or close is reported; EIO is used
        // when none was set.
        errno = 0;
        std::FILE* file = store::openStream(store::nativePath(temporary.path()), "wb");
        bool written = file && std::fwrite(text.data(), 1, text.size(), file) == text.size();
        // A failing close also counts as a failed write, so a partly flushed file is never moved
        // over the rules.
        if (file && std::fclose(file) != 0) written = false;
        if (!written)
            reason = store::systemErrorMessage(errno != 0 ? errno : EIO);
        else if (const int moved = temporary.moveTo(path, true); moved != 0)
            reason = store::errorMessage(moved);
    }
    if (reason.empty()) return true;
    if (error) *error = "无法保存分类规则 “" + path + "”: " + reason;
    return false;
}

} // namespace lumo::app
