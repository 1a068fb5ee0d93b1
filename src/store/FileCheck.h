#pragma once

#include "store/DataHeader.h"
#include "store/FileFormat.h"
#include "store/Journal.h"
#include "store/LockTable.h"
#include "store/PlatformFile.h"
#include "store/cipher/PageCipher.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lumo::store {

// Validates a record file and its memo file without changing either. It reads the raw bytes,
// deciphers them with the password when the file has one, and lists what it finds: the header,
// the field table, the file length, the record ids, the texts and, for files with Memo or Bytes
// fields, the block chains and the free list of the memo file.
//
// A journal beside the file (a change that never finished) is not rolled back: the check reports
// it and looks at the files as the rollback at the next open will leave them.
//
// Every count taken from the file is held against the file's length before it is used, so a
// damaged or hostile file can neither make the check allocate more than the file's size nor walk
// a list without end.
class FileCheck
{
public:
    enum class Severity
    {
        Ok,      // a part that was checked and found sound
        Warning, // something the store puts right by itself without losing anything
        Error,   // the store refuses the file, data is lost or at risk, or the file is not what
                 // its header says (torn, cut short, with a tail its count does not cover)
    };

    struct Finding
    {
        Severity severity = Severity::Ok;
        std::string message; // UTF-8
    };

    // The file name follows the store's rule: "EDB" is added when it has no extension. The
    // password is raw bytes, empty for none.
    FileCheck(std::string fileName, std::string password);

    // Runs the check and hands over its findings, in the order the parts were checked. An object
    // checks once; make another to check again.
    std::vector<Finding> run();

    static bool hasErrors(const std::vector<Finding>& findings);
    static std::string_view severityName(Severity severity); // "ok", "warning", "error"

private:
    // How long the check waits for another process's change to end before it reads.
    static constexpr int kLockWaitMs = 2000;
    // Findings of one kind beyond this many are only counted, so a file with a million bad
    // records gives a short report.
    static constexpr std::size_t kShownPerKind = 10;

    struct Kind
    {
        Severity severity;
        std::size_t count = 0;
    };

    void add(Severity severity, std::string message);
    // Adds the finding while fewer than kShownPerKind of its kind were added.
    void addOf(Kind& kind, std::string message);
    // The line that says how many findings of the kind were left out.
    void addSurplus(const Kind& kind, std::string_view what);

    bool checkHeader();
    bool checkFieldTable();
    void checkLength();
    void openMemo();
    void checkRecords();
    void checkRecord(std::int64_t index, const std::uint8_t* record);
    void checkChain(std::int64_t index, std::size_t memoField, std::int32_t first);
    void checkFreeList();
    void checkUnusedBlocks();

    // Reads exactly n bytes at offset of the data or memo file and deciphers them.
    // Reads and deciphers n bytes of the data file, on `threads` threads.
    bool readData(std::uint64_t offset, std::uint8_t* out, std::size_t n, int threads = 1);
    bool readMemo(std::uint64_t offset, std::uint8_t* out, std::size_t n);
    std::string fieldLabel(std::size_t field) const;
    static std::string descriptorProblem(const format::DescriptorFault& fault);
    std::string layoutProblem(const format::LayoutFault& fault, std::int32_t recordSize) const;
    std::string chainLabel(std::int64_t owner) const;

    std::string m_fileName;
    std::string m_password;
    std::vector<Finding> m_findings;

    // A journal left by a change that never finished: the files are checked as they will be once
    // it is rolled back, which the next open does.
    JournalContents m_journal;
    PlatformFile m_data;
    LockTable m_locks; // the shared whole-file lock held while the check reads
    std::optional<RolledBackView> m_dataView;
    std::optional<PageCipher> m_cipher;
    std::uint64_t m_length = 0;
    format::Header m_header;
    std::uint64_t m_dataStart = 0;
    std::vector<format::FieldInfo> m_fields;
    bool m_fieldsTrusted = false;
    std::int64_t m_presentRecords = 0;

    // Memo file state, when the field table has Memo or Bytes fields.
    std::vector<std::size_t> m_memoFields; // indexes into m_fields
    PlatformFile m_memo;
    std::optional<RolledBackView> m_memoView;
    std::optional<PageCipher> m_memoCipher;
    bool m_memoUsable = false;
    std::int32_t m_memoFreeCount = 0;
    std::int32_t m_memoFirstFree = 0;
    std::int32_t m_memoBlocks = 0; // blocks that are both counted and present
    // The owner of each block: 0 none, -1 the free list, otherwise 1 + the chain's number
    // (record index times the number of memo fields plus the memo field's position).
    std::vector<std::int64_t> m_owner;
    bool m_allChainsSeen = false;

    Kind m_idBeyondNext{Severity::Error};
    Kind m_idZero{Severity::Error};
    Kind m_duplicateId{Severity::Error};
    Kind m_cutText{Severity::Warning};
    Kind m_chainDamage{Severity::Error};
    std::int64_t m_liveRecords = 0;
    std::int64_t m_deletedRecords = 0;
    std::int64_t m_chains = 0;
    std::vector<std::int32_t> m_liveIds;
};

} // namespace lumo::store
