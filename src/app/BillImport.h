#pragma once

#include "app/UndoHistory.h"
#include "bills/ImportPlan.h"
#include "data/DataFiles.h"
#include "data/Patience.h"
#include "store/RecordStore.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumo::app {

// Brings the planned rows of a bill into the entry file: the work behind the import window and
// lumo-cli import. Bill texts are UTF-8; the person is GBK, as the entry file holds it.
class BillImport
{
public:
    // An import with a history becomes one step to undo ("导入 N 条记录").
    BillImport(store::RecordStore& store, std::string runDir, UndoHistory* history = nullptr)
        : m_store(store), m_runDir(std::move(runDir)), m_history(history)
    {
    }

    // The bill's transactions as the entry file can hold them: a counterparty longer than its field
    // is cut (at a whole character) as the file would cut it, so that the same transaction is
    // recognised in the file on the next import.
    std::vector<bills::BillEntry> fitted(std::vector<bills::BillEntry> entries);

    // The entries of the entry file, read with one scan, for finding duplicates. Nothing when the
    // file cannot be read (the store's last error tells why).
    std::optional<bills::KnownEntries> knownEntries();

    struct Outcome
    {
        bool written = false; // false: nothing was added (error says why)
        std::string error;    // UTF-8
        std::size_t added = 0, skipped = 0, duplicates = 0;
        // The records added, with their values, in file order.
        std::vector<std::int32_t> ids;
        std::vector<std::vector<store::Value>> values;
        // Categories and counterparties new to their lookup files and kept there (GBK), for the
        // lists that offer them.
        std::vector<std::string> newCategories, newCounterparties;
        // New categories and counterparties that could not be kept in their lookup files (UTF-8).
        std::vector<std::string> notKept;
    };

    // Adds the rows taken (take[i] for plan[i]; rows skipped for a reason are never added) as
    // entries of the person, all in one change of the entry file: a crash or a failure leaves none
    // or all of them. New categories and counterparties that fit their lookup files are kept
    // there afterwards. Rows not taken count as skipped, or as duplicates when they were planned so.
    Outcome run(const std::vector<bills::PlannedRow>& plan, const std::vector<bool>& take,
                const std::string& personGbk);

    // The counts an import of the rows taken reports: taken rows are added (duplicates the person
    // ticked too), rows not taken count as duplicates when they were planned so, else as skipped.
    static Outcome tally(const std::vector<bills::PlannedRow>& plan, const std::vector<bool>& take);

    // The rows a plan takes unless the person says otherwise: the new ones.
    static std::vector<bool> newRows(const std::vector<bills::PlannedRow>& plan);

    // "导入 N 条记录": the name of an import as the person sees it.
    static std::string stepName(std::size_t added);
    // The counts of an import as the person reads them: "新增 12 条, 跳过 3 条, 重复 5 条", after
    // "导入完成: " once it is done or "预览 (未导入): " before.
    static std::string summary(const Outcome& outcome, bool done);

private:
    // The most bytes the entry file keeps of its category, counterparty and note.
    struct Widths
    {
        std::size_t category = 0, counterparty = 0, note = 0;
    };
    Widths entryWidths();
    static std::vector<store::Value> entryValues(const bills::PlannedRow& row, const std::string& personGbk,
                                                 const Widths& widths);
    // Adds the names not yet in the lookup file, in one change, to *kept; failures go to *notKept.
    void keepNames(data::DataFile file, const std::vector<std::string>& namesGbk,
                   std::vector<std::string>* kept, std::vector<std::string>* notKept);

    store::RecordStore& m_store;
    data::PatientStore m_patient{m_store};
    std::string m_runDir;
    UndoHistory* m_history;
};

} // namespace lumo::app
