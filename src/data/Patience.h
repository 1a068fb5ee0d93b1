#pragma once

#include "store/RecordStore.h"

#include <chrono>

namespace lumo::data {

// How long a caller keeps trying an operation that meets another process's hold on a file.
inline constexpr std::chrono::milliseconds kPatience{2000};

// Whether a store error only says that another process holds a lock on the file, or keeps it
// open in a way that shuts others out, for the moment.
bool isBusy(int storeError);

// Waits 5 to 19 ms, a different time in every process, so that two that met do not meet again:
// short, because a change holds the file for about a millisecond and a waiter that looks again
// seldom would lose the file to others over and over.
void pauseBriefly();

// Runs op, an operation of store, again after a short pause while it fails only because another
// process is busy with the file, for about two seconds in all; then its last result stands. The
// store itself tries once, as it always has: the waiting belongs to its callers, the windows and
// lumo-cli, for whom a moment's wait beats a refusal. Every operation the store refuses for a lock
// has changed nothing, so trying it again is safe.
template <class Op> auto patiently(store::RecordStore& store, Op&& op) -> decltype(op())
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        auto result = op();
        if (!isBusy(store.lastError()) || std::chrono::steady_clock::now() - start >= kPatience)
            return result;
        pauseBriefly();
    }
}

} // namespace lumo::data

namespace lumo::data {

// The record store's operations as the windows and lumo-cli call them: each one tried patiently.
class PatientStore
{
public:
    explicit PatientStore(store::RecordStore& store) : m_store(store) {}

    bool open(const std::string& path, std::string_view password)
    {
        return patiently(m_store, [&] { return m_store.open(path, password); });
    }
    bool open(const std::string& path, const store::OpenOptions& options)
    {
        return patiently(m_store, [&] { return m_store.open(path, options); });
    }
    std::int32_t recordCount()
    {
        return patiently(m_store, [&] { return m_store.recordCount(); });
    }
    bool goTo(std::int64_t number)
    {
        return patiently(m_store, [&] { return m_store.goTo(number); });
    }
    store::Value readField(std::string_view name)
    {
        return patiently(m_store, [&] { return m_store.readField(name); });
    }
    bool find(const store::Condition& condition)
    {
        return patiently(m_store, [&] { return m_store.find(condition); });
    }
    bool scan(const store::RecordVisitor& visitor)
    {
        return patiently(m_store, [&] { return m_store.scan(visitor); });
    }
    bool addRecord(const std::vector<store::Value>& values)
    {
        return patiently(m_store, [&] { return m_store.addRecord(values); });
    }
    bool modifyRecord(const std::vector<store::Value>& values)
    {
        return patiently(m_store, [&] { return m_store.modifyRecord(values); });
    }
    bool deleteRecord()
    {
        return patiently(m_store, [&] { return m_store.deleteRecord(); });
    }
    bool purgeDeleted()
    {
        return patiently(m_store, [&] { return m_store.purgeDeleted(); });
    }
    bool readRecordWithId(std::int32_t id, const store::RecordVisitor& visitor)
    {
        return patiently(m_store, [&] { return m_store.readRecordWithId(id, visitor); });
    }
    std::int32_t recordId()
    {
        return patiently(m_store, [&] { return m_store.recordId(); });
    }
    bool addRecords(const std::vector<std::vector<store::Value>>& rows,
                    std::vector<std::int32_t>* ids = nullptr)
    {
        return patiently(m_store, [&] { return m_store.addRecords(rows, ids); });
    }
    bool modifyRecordWithId(std::int32_t id, const std::vector<store::Value>& values,
                            const std::vector<store::Value>* expected = nullptr,
                            std::vector<store::Value>* before = nullptr)
    {
        return patiently(m_store, [&] { return m_store.modifyRecordWithId(id, values, expected, before); });
    }
    bool deleteRecordsWithIds(const std::vector<std::int32_t>& ids, std::vector<std::int32_t>* gone,
                              std::vector<std::int32_t>* removed,
                              const std::vector<std::vector<store::Value>>* expected = nullptr,
                              std::vector<store::RemovedRecord>* removedRecords = nullptr)
    {
        return patiently(m_store, [&] {
            return m_store.deleteRecordsWithIds(ids, gone, removed, expected, removedRecords);
        });
    }

private:
    store::RecordStore& m_store;
};

} // namespace lumo::data
