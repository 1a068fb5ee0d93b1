#pragma once

#include "store/PlatformFile.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace lumo::store {

// The rollback journal of a record file lies beside its data file under the data file's name with
// "-journal" added. Its header says whether a change is in flight; between changes the header is
// void, and the file is removed when the record file is closed.
std::string journalPath(const std::string& dataPath);
// Whether the journal holds a change in flight (or died in one), or cannot be read.
bool journalInFlight(const std::string& journal);

// One change to a record file (its data file and, when it has one, its memo file) that reaches
// the disk whole or not at all.
//
// Writes are collected in memory, page by page. Before the first byte of a file changes on the
// disk, the original bytes of every page about to change, and the original length of every file
// about to change, are written to the journal and synced; then the pages are written and the files
// synced; voiding the journal's header is the moment the change takes effect. A change too large for
// memory is written in steps, each after the journal holding its original bytes was synced.
// Whoever finds a journal left by a process that died (see rollBack) puts the original bytes back.
//
// The caller holds the data file's whole-file lock for the life of the transaction, so that no
// other process reads or writes the files meanwhile.
class Transaction
{
public:
    static constexpr int kData = 0;
    static constexpr int kMemo = 1;

    // Both files must stay open while the transaction lives; the memo file may be opened after the
    // transaction began. memoPath names the memo file for a rollback.
    Transaction(std::string journal, PlatformFile& data, PlatformFile* memo, std::string memoPath);
    // Without a successful commit every change is undone; a change that cannot be undone now
    // leaves its journal for the next opener.
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

    // The files as the change so far has left them. Results are 0 or a store error code; after an
    // error every later call fails with it.
    int read(int target, std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);
    int write(int target, std::uint64_t offset, const void* buffer, std::size_t n);
    int size(int target, std::uint64_t* length);
    int truncate(int target, std::uint64_t length);

    // The memo file, when it was opened after the transaction began.
    void setMemo(PlatformFile* memo) { m_targets[kMemo].file = memo; }

    // Puts the change on the disk as a whole.
    int commit();

    // Memory held for changed pages before they are written out in a step, for every transaction
    // of the process (tests lower it so that small files take several steps).
    static void setStepBytes(std::size_t bytes) { s_stepBytes = bytes; }

private:
    static constexpr std::size_t kPage = 4096;
    using Page = std::array<std::uint8_t, kPage>;

    struct Target
    {
        PlatformFile* file = nullptr;
        bool ready = false;
        std::uint64_t original = 0;           // length when the change began
        std::uint64_t length = 0;             // length as the change left it
        std::uint64_t onDisk = 0;             // length of the file on the disk now
        std::uint64_t staleFrom = UINT64_MAX; // disk bytes from here on were cut by the change
        std::vector<bool> journaled;          // pages whose original bytes are in the journal
        std::map<std::uint64_t, std::unique_ptr<Page>> pages; // changed pages, by page number
        bool changed = false;
    };

    int prepare(int target);
    int page(Target& t, int target, std::uint64_t number, Page** out);
    int journalPage(Target& t, int target, std::uint64_t number);
    int appendJournal(std::uint32_t kind, int target, std::uint64_t offset, const std::uint8_t* bytes,
                      std::size_t n);
    int flushJournal(bool sync);
    // Syncs the journal, then writes every changed page held in memory to its file.
    int writeStep();
    int fail(int rc) { return m_error = rc; }

    std::string m_journal;
    std::string m_memoPath;
    std::array<Target, 2> m_targets;
    PlatformFile m_journalFile;
    bool m_journalIsNew = false;  // made by this transaction: its folder is synced once
    bool m_headerWritten = false; // the journal may say a change is in flight
    bool m_journalSynced = true;
    std::vector<std::uint8_t> m_journalBuffer;
    std::uint64_t m_journalLength = 0;
    std::uint64_t m_salt = 0;
    std::size_t m_heldPages = 0;
    static inline std::size_t s_stepBytes = 16u << 20;
    bool m_committed = false;
    int m_error = 0;
};

// Undoes the change an interrupted process left in a journal: puts back the original bytes, cuts
// the files to their original lengths, syncs them and removes the journal. No journal, or one
// whose header says nothing is in flight: nothing to do. The caller holds the data file's whole-file lock;
// data must be open for writing; the memo file is opened by its path when memo is not open.
int rollBack(const std::string& journal, PlatformFile& data, PlatformFile* memo, const std::string& memoPath);

// What a journal says without acting on it: the original lengths and bytes of the files it
// protects, for a reader that shows the files as they will be after the rollback.
struct JournalContents
{
    bool present = false; // a journal says a change is in flight: it will be rolled back
    std::array<std::uint64_t, 2> original{UINT64_MAX, UINT64_MAX}; // per target; UINT64_MAX: untouched
    struct Piece
    {
        int target;
        std::uint64_t offset;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Piece> pieces;
};
int readJournal(const std::string& journal, JournalContents& out);

// One file of a record file read as it will be once its journal is rolled back: the original
// length, and the original bytes where the journal holds them. Without a journal it is the file.
class RolledBackView
{
public:
    RolledBackView(PlatformFile& file, const JournalContents& journal, int target);
    int size(std::uint64_t* length);
    int readAt(std::uint64_t offset, void* buffer, std::size_t n, std::size_t* got);

private:
    PlatformFile& m_file;
    std::uint64_t m_original = UINT64_MAX;
    std::map<std::uint64_t, const std::vector<std::uint8_t>*> m_pieces; // by offset
};

} // namespace lumo::store
