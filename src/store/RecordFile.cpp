#include "store/RecordFile.h"

#include "store/ErrorCode.h"
#include "store/OleDate.h"
#include "text/GbkText.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace lumo::store {
using namespace format;

namespace {

// A number converted to an integer field: truncated toward zero and held inside the field's range.
template <class T> T toInteger(double v)
{
    if (std::isnan(v)) return 0;
    if (v <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
    if (v >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
    return static_cast<T>(v);
}

template <class T> T numberAs(const Value& v)
{
    if constexpr (std::is_integral_v<T>) {
        if (const auto* i = v.getIf<std::int64_t>()) {
            if (*i < std::numeric_limits<T>::min()) return std::numeric_limits<T>::min();
            if (*i > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
            return static_cast<T>(*i);
        }
        return toInteger<T>(v.toDouble());
    } else {
        if (const auto* i = v.getIf<std::int64_t>()) return static_cast<T>(*i);
        return static_cast<T>(v.toDouble());
    }
}

} // namespace

int RecordFile::fieldIndex(std::string_view name) const
{
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (text::equalsIgnoreAsciiCase(m_fields[i].name, name)) return static_cast<int>(i);
    return -1;
}

Value RecordFile::decodeField(const FieldInfo& f, const std::uint8_t* p, int* error)
{
    switch (f.type) {
    case FieldType::Byte: return Value(p[0]);
    case FieldType::Short: return Value(get<std::int16_t>(p));
    case FieldType::Int: return Value(get<std::int32_t>(p));
    case FieldType::Long: return Value(get<std::int64_t>(p));
    case FieldType::Float: return Value(get<float>(p));
    case FieldType::Double: return Value(get<double>(p));
    case FieldType::Bool: return Value(p[0] != 0);
    case FieldType::DateTime: return Value(DateTime{ole::clampDays(get<double>(p))});
    case FieldType::SubPointer: return Value(SubPointer{get<std::int32_t>(p)});
    case FieldType::Text: {
        const auto* end =
            static_cast<const std::uint8_t*>(std::memchr(p, 0, static_cast<std::size_t>(f.width)));
        const std::size_t n = end ? static_cast<std::size_t>(end - p) : static_cast<std::size_t>(f.width);
        return Value(std::string(reinterpret_cast<const char*>(p), n));
    }
    case FieldType::Bytes:
    case FieldType::Memo: {
        std::string bytes;
        int rc = m_memo ? m_memo->read(get<std::int32_t>(p), bytes) : err::FieldReadFailed;
        if (rc != 0) {
            *error = rc;
            bytes.clear();
        }
        return f.type == FieldType::Memo ? Value(std::move(bytes)) : Value(ByteString{std::move(bytes)});
    }
    }
    return {};
}

int RecordFile::encodeField(const FieldInfo& f, const Value& v, std::uint8_t* p)
{
    switch (f.type) {
    case FieldType::Byte: p[0] = numberAs<std::uint8_t>(v); break;
    case FieldType::Short: put(p, numberAs<std::int16_t>(v)); break;
    case FieldType::Int: put(p, numberAs<std::int32_t>(v)); break;
    case FieldType::Long: put(p, numberAs<std::int64_t>(v)); break;
    case FieldType::Float: put(p, numberAs<float>(v)); break;
    case FieldType::Double: put(p, numberAs<double>(v)); break;
    case FieldType::Bool: p[0] = *v.getIf<bool>() ? 1 : 0; break;
    case FieldType::DateTime: put(p, v.getIf<DateTime>()->days); break;
    case FieldType::SubPointer: put(p, v.getIf<SubPointer>()->address); break;
    case FieldType::Text: {
        // A text that does not fit is cut at the last whole character that fits; a text shorter
        // than the width is followed by a zero byte, a text of exactly the width has none.
        const std::string& s = v.text();
        const std::size_t width = static_cast<std::size_t>(f.width);
        const std::size_t n = s.size() < width ? s.size() : text::cutPoint(s, width);
        std::memcpy(p, s.data(), n);
        if (n < width) p[n] = 0;
        break;
    }
    case FieldType::Bytes:
    case FieldType::Memo: {
        if (!m_memo) return err::FieldReadFailed;
        const std::string& bytes = f.type == FieldType::Memo ? v.text() : v.getIf<ByteString>()->bytes;
        std::int32_t first = 0;
        if (const int rc = m_memo->write(get<std::int32_t>(p), bytes, &first); rc != 0) return rc;
        put(p, first);
        break;
    }
    }
    return 0;
}

int RecordFile::encodeValues(const std::vector<Value>& values, std::uint8_t* record)
{
    const std::size_t n = std::min(m_fields.size(), values.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (!values[i].isGiven()) continue;
        const FieldInfo& f = m_fields[i];
        if (const int rc = encodeField(f, values[i], record + f.offset); rc != 0) return rc;
    }
    return 0;
}

int RecordFile::decodeValues(const std::uint8_t* record, std::vector<Value>* values)
{
    values->clear();
    values->reserve(m_fields.size());
    for (const FieldInfo& f : m_fields) {
        int error = 0;
        values->push_back(decodeField(f, record + f.offset, &error));
        if (error != 0) return error;
    }
    return 0;
}

int RecordFile::holdsValues(const std::uint8_t* record, const std::vector<Value>& values, bool* same)
{
    *same = false;
    const std::size_t n = std::min(m_fields.size(), values.size());
    std::vector<std::uint8_t> stored;
    for (std::size_t i = 0; i < n; ++i) {
        const FieldInfo& f = m_fields[i];
        const Value& v = values[i];
        if (!v.isGiven()) continue;
        if (!v.fits(f.type)) return 0;
        int error = 0;
        if (f.type == FieldType::Memo || f.type == FieldType::Bytes) {
            // Memo texts and byte strings are kept whole: compared as read back.
            const Value held = decodeField(f, record + f.offset, &error);
            if (error != 0) return error;
            if (held != v) return 0;
            continue;
        }
        // The value written to a scratch copy of the field, as a write would store it.
        stored.assign(static_cast<std::size_t>(f.size), 0);
        if (const int rc = encodeField(f, v, stored.data()); rc != 0) return rc;
        if (f.type == FieldType::Text) {
            // What follows a text's end byte is left over from earlier texts and does not count.
            if (decodeField(f, stored.data(), &error) != decodeField(f, record + f.offset, &error)) return 0;
        } else if (std::memcmp(stored.data(), record + f.offset, stored.size()) != 0) {
            return 0;
        }
    }
    *same = true;
    return 0;
}

RecordFile::Change::Change(RecordFile& file)
    : m_file(file), m_transaction(file.m_journalPath, file.m_data.raw(),
                                  file.m_memo ? &file.m_memo->file().raw() : nullptr, file.m_memoPath)
{
    m_file.m_data.attach(&m_transaction, Transaction::kData);
    attachMemo();
}

void RecordFile::Change::attachMemo()
{
    if (!m_file.m_memo) return;
    m_transaction.setMemo(&m_file.m_memo->file().raw());
    m_file.m_memo->file().attach(&m_transaction, Transaction::kMemo);
}

RecordFile::Change::~Change()
{
    m_file.m_data.attach(nullptr, 0);
    if (m_file.m_memo) m_file.m_memo->file().attach(nullptr, 0);
}

RecordFile::~RecordFile()
{
    // The journal kept between changes goes with the last handle that closes the file cleanly;
    // the whole-file lock makes sure no change of another process is using it meanwhile.
    if (!m_data.raw().isOpen() || m_journalPath.empty() || !fileExists(m_journalPath)) return;
    ScopedLock whole;
    if (lockWhole(whole) == 0 && !journalPending()) removeFile(m_journalPath);
}

bool RecordFile::journalPending() const
{
    return fileExists(m_journalPath) && journalInFlight(m_journalPath);
}

int RecordFile::recover()
{
    if (!journalPending()) return 0;
    if (m_data.raw().isWritable())
        return rollBack(m_journalPath, m_data.raw(), m_memo ? &m_memo->file().raw() : nullptr, m_memoPath);
    // A file opened for reading only is put right through a handle of its own.
    PlatformFile writable;
    if (const int rc = writable.open(m_fullPath, PlatformFile::Mode::ReadWrite); rc != 0) return rc;
    return rollBack(m_journalPath, writable, nullptr, m_memoPath);
}

int RecordFile::lockWhole(ScopedLock& lock, int waitMs, bool exclusive)
{
    if (m_locks.isHeld(0, kWholeFileLength)) return 0;
    return lockRange(0, kWholeFileLength, lock, waitMs, exclusive);
}

int RecordFile::lockByte(std::uint64_t offset, ScopedLock& lock, int waitMs)
{
    if (m_locks.isHeld(0, kWholeFileLength)) return 0;
    return lockRange(offset, 1, lock, waitMs, false);
}

int RecordFile::lockRange(std::uint64_t offset, std::uint64_t length, ScopedLock& lock, int waitMs,
                          bool exclusive)
{
    const bool first = m_locks.empty();
    if (!m_takesLocks) return first ? recover() : 0;
    // A change another process left unfinished is rolled back before anything is read: by this
    // lock when it is the whole file's for writing, otherwise under one taken for that alone. A
    // writer can die between the look and the lock, so the look is made again with the lock held.
    for (int attempt = 0;; ++attempt) {
        if (const int rc = m_locks.lock(m_data.raw(), offset, length, waitMs, exclusive); rc != 0) return rc;
        lock = ScopedLock(&m_locks, &m_data.raw(), offset, length);
        if (!first || !journalPending()) return 0;
        if (exclusive && length == kWholeFileLength) return recover();
        lock.release();
        if (attempt == 2) return err::LockViolation;
        ScopedLock whole;
        if (const int rc = m_locks.lock(m_data.raw(), 0, kWholeFileLength, waitMs, true); rc != 0) return rc;
        whole = ScopedLock(&m_locks, &m_data.raw(), 0, kWholeFileLength);
        if (const int rc = recover(); rc != 0) return rc;
    }
}

int RecordFile::readCount(std::int32_t* count)
{
    if (const int rc = m_data.readInt32(kOffCount, count, err::CountReadFailed); rc != 0) return rc;
    std::uint64_t length = 0;
    if (const int rc = m_data.size(&length); rc != 0) return rc;
    const std::uint64_t whole =
        length > m_dataStart ? (length - m_dataStart) / static_cast<std::uint64_t>(m_recordSize) : 0;
    *count = static_cast<std::int32_t>(std::clamp<std::int64_t>(*count, 0, static_cast<std::int64_t>(whole)));
    return 0;
}

} // namespace lumo::store
