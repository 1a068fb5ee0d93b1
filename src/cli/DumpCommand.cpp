/*
 * Implements the dump command. runDump parses one file path, an optional password and a JSON flag,
 * then opens the record file read-only through a RecordStore. It prints the header and field table
 * as text or JSON, then scans every record and reads each field by its 1-based number.
 * writeJsonHeader leaves the outer object and the records array open: each scanned record adds one
 * object, and runDump closes both after the scan. plainValue and jsonValue turn one store value
 * into a text line or a JSON value by the variant alternative it holds. Unreadable values are
 * counted and reported at the end instead of stopping the dump.
 */
#include "cli/Arguments.h"
#include "cli/Command.h"
#include "cli/JsonWriter.h"
#include "cli/ValueText.h"
#include "store/ErrorCode.h"
#include "store/OleDate.h"
#include "store/RecordStore.h"
#include "text/GbkCodec.h"

#include <cstdio>
#include <iostream>
#include <optional>
#include <variant>

namespace lumo::cli {
namespace {

using store::format::FieldInfo;

// Shows the version as uppercase hex with a 0x prefix. The int32 is cast to unsigned, so a
// negative value prints its two's-complement bits. For example, 258 gives "0x102". The 16-byte
// buffer fits the longest result, "0xFFFFFFFF", and its terminator.
std::string versionText(std::int32_t version)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(version));
    return buf;
}

// A field value on one line: texts quoted and escaped, dates with their day count, bytes in hex.
std::string plainValue(const store::Value& value)
{
    // The if-constexpr branches are tested in order, so bool is caught before the integral branch
    // and float and double before it too; integers are widened to int64 before to_string. Any
    // alternative not named falls to the last branch, which shows its bytes member as hex in angle
    // brackets. An empty value gives an empty string.
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return "";
            else if constexpr (std::is_same_v<T, bool>)
                return v ? "true" : "false";
            else if constexpr (std::is_same_v<T, float>)
                return floatText(v);
            else if constexpr (std::is_same_v<T, double>)
                return doubleText(v);
            else if constexpr (std::is_integral_v<T>)
                return std::to_string(static_cast<std::int64_t>(v));
            else if constexpr (std::is_same_v<T, store::DateTime>)
                return store::ole::isoText(v.days) + " (" + doubleText(v.days) + ")";
            else if constexpr (std::is_same_v<T, store::SubPointer>)
                return std::to_string(v.address);
            else if constexpr (std::is_same_v<T, std::string>)
                return JsonWriter::quote(text::gbkToUtf8(v));
            else
                return "<" + hexText(v.bytes) + ">";
        },
        value.storage());
}

// The same dispatch as plainValue, but into the writer. Both floating types go through real, and a
// date becomes an object holding its ISO text and its raw day count. Texts are converted from GBK
// to UTF-8 and escaped by the writer rather than quoted here.
void jsonValue(JsonWriter& json, const store::Value& value)
{
    std::visit(
        [&json](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                json.null();
            } else if constexpr (std::is_same_v<T, bool>) {
                json.boolean(v);
            } else if constexpr (std::is_floating_point_v<T>) {
                json.real(v);
            } else if constexpr (std::is_integral_v<T>) {
                json.integer(static_cast<std::int64_t>(v));
            } else if constexpr (std::is_same_v<T, store::DateTime>) {
                json.beginObject();
                json.textMember("iso", store::ole::isoText(v.days));
                json.realMember("days", v.days);
                json.endObject();
            } else if constexpr (std::is_same_v<T, store::SubPointer>) {
                json.integer(v.address);
            } else if constexpr (std::is_same_v<T, std::string>) {
                json.text(text::gbkToUtf8(v));
            } else {
                json.text(hexText(v.bytes));
            }
        },
        value.storage());
}

// A view over the whole magic array at its full size, so it does not stop at a zero byte; it is
// valid only while the header lives.
std::string_view magicText(const store::format::Header& h)
{
    return {h.magic.data(), h.magic.size()};
}

// Numbers the fields from 1, matching the numbers runDump passes to readField. Width is printed
// only for text fields. Ends with the records heading that the scan's lines follow.
void printTextHeader(const std::string& file, const store::RecordFile& rf)
{
    const auto& h = rf.header();
    std::cout << "file: " << file << '\n'
              << "magic: " << magicText(h) << '\n'
              << "version: " << versionText(h.version) << '\n'
              << "created: " << store::ole::isoText(h.created) << " (" << doubleText(h.created) << ")\n"
              << "record count: " << h.count << '\n'
              << "next id: " << h.nextId << '\n'
              << "record size: " << h.recordSize << '\n'
              << "data start: " << rf.dataStart() << '\n'
              << "field count: " << h.fieldCount << '\n'
              << "password: " << (h.ciphered() ? "yes" : "no") << "\n\nfields:\n";
    for (std::size_t i = 0; i < rf.fields().size(); ++i) {
        const FieldInfo& f = rf.fields()[i];
        std::cout << "  " << i + 1 << "  " << text::gbkToUtf8(f.name) << "  " << typeName(f.type)
                  << "  offset " << f.offset << "  size " << f.size;
        if (f.type == store::FieldType::Text) std::cout << "  width " << f.width;
        std::cout << '\n';
    }
    std::cout << "\nrecords:\n";
}

// Unlike the text form, every field gets a width member, text or not. The function returns with
// the top-level object and the records array still open, so the caller must write the records and
// then close the array and the object, in that order.
void writeJsonHeader(JsonWriter& json, const std::string& file, const store::RecordFile& rf)
{
    const auto& h = rf.header();
    json.beginObject();
    json.textMember("file", file);
    json.key("header");
    json.beginObject();
    json.textMember("magic", magicText(h));
    json.integerMember("version", h.version);
    json.textMember("created", store::ole::isoText(h.created));
    json.realMember("createdDays", h.created);
    json.integerMember("recordCount", h.count);
    json.integerMember("nextId", h.nextId);
    json.integerMember("recordSize", h.recordSize);
    json.integerMember("dataStart", static_cast<std::int64_t>(rf.dataStart()));
    json.integerMember("fieldCount", h.fieldCount);
    json.booleanMember("password", h.ciphered());
    json.endObject();
    json.key("fields");
    json.beginArray();
    for (std::size_t i = 0; i < rf.fields().size(); ++i) {
        const FieldInfo& f = rf.fields()[i];
        json.beginObject();
        json.integerMember("number", static_cast<std::int64_t>(i + 1));
        json.textMember("name", text::gbkToUtf8(f.name));
        json.textMember("type", typeName(f.type));
        json.integerMember("offset", f.offset);
        json.integerMember("size", f.size);
        json.integerMember("width", f.width);
        json.endObject();
    }
    json.endArray();
    json.key("records");
    json.beginArray();
}

// Prints a record file read-only: its header, its field table and every record with its values.
int runDump(const Command& self, const std::vector<std::string>& args)
{
    Arguments a;
    if (!a.parse(args, {"--password"}, {"--json"})) return usageError(self, a.error());
    if (a.positionals().size() != 1)
        return usageError(self, a.positionals().empty() ? "FILE is missing" : "too many arguments");
    const std::string& file = a.positionals()[0];
    // An absent password is taken as empty. storeText converts it before the length check below,
    // so the limit applies to the converted bytes.
    const std::string password = storeText(a.value("--password").value_or(""));
    const bool asJson = a.has("--json");
    // Prefixes the file name to the store's message for an error code and reports it through
    // failure.
    const auto storeFailure = [&](int code) {
        return failure(self, file + ": " + std::string(store::errorMessage(code)));
    };

    // A password longer than the cipher takes cannot be the file's.
    if (password.size() > store::format::kMaxPasswordBytes) return storeFailure(store::err::WrongPassword);
    store::RecordStore store;
    store::OpenOptions options;
    options.readOnly = 1;
    options.password = password;
    if (!store.open(file, options)) return storeFailure(store.lastError());
    // The header is shown as open read it.
    const store::RecordFile& rf = *store.current();
    const int fieldCount = static_cast<int>(rf.fields().size());

    // The writer exists only with --json. Every later step tests whether it is present to choose
    // the format.
    std::optional<JsonWriter> json;
    if (asJson) {
        json.emplace(std::cout);
        writeJsonHeader(*json, file, rf);
    } else {
        printTextHeader(file, rf);
    }

    // Values that cannot be read (a damaged memo chain) are shown as such; the dump goes on and
    // ends with exit code 1.
    std::int64_t unreadable = 0;
    int firstError = 0;
    // The lambda runs once per scanned record and returns true to keep the scan going.
    // readField(n) reads from the record the scan is on. A negative id marks the record as
    // deleted, but it is still printed.
    const bool scanned = store.scan([&](const store::RecordView& record) {
        const std::int32_t id = record.id();
        if (json) {
            json->beginObject();
            json->key("number");
            // The position shown is the zero-based index plus one.
            json->integer(record.index() + 1);
            json->key("id");
            json->integer(id);
            json->key("deleted");
            json->boolean(id < 0);
            json->key("values");
            json->beginObject();
        } else {
            std::cout << "  record " << record.index() + 1 << "  id " << id << (id < 0 ? " (deleted)" : "")
                      << '\n';
        }
        for (int n = 1; n <= fieldCount; ++n) {
            const store::Value value = store.readField(n);
            // lastError is taken right after readField, before any other store call, so the code
            // belongs to this field.
            const int error = store.lastError();
            const std::string name = text::gbkToUtf8(rf.fields()[static_cast<std::size_t>(n - 1)].name);
            if (error != 0) {
                ++unreadable;
                // Only the first code is kept, for the final message; later errors are just
                // counted.
                if (firstError == 0) firstError = error;
            }
            if (json) {
                json->key(name);
                if (error != 0) {
                    json->beginObject();
                    json->key("error");
                    json->text(store::errorMessage(error));
                    json->endObject();
                } else {
                    jsonValue(*json, value);
                }
            } else {
                std::cout << "    " << name << ": "
                          << (error != 0 ? "<error: " + std::string(store::errorMessage(error)) + ">"
                                         : plainValue(value))
                          << '\n';
            }
        }
        if (json) {
            // The first call closes the values object, the second the record object.
            json->endObject();
            json->endObject();
        }
        return true;
    });
    // The JSON is closed even when the scan failed, so the output stays one complete object before
    // the failure is reported.
    if (json) {
        json->endArray();
        json->endObject();
        std::cout << '\n';
    }
    // A failed scan is reported before unreadable values. Otherwise, for example, three bad values
    // end with "3 field value(s) could not be read:" followed by the first error's message.
    if (!scanned) return storeFailure(store.lastError());
    if (unreadable > 0)
        return failure(
            self, file + ": " + std::to_string(unreadable) +
                      " field value(s) could not be read: " + std::string(store::errorMessage(firstError)));
    return kExitOk;
}

} // namespace

// Built once, on first call, as a function-local static.
const Command& dumpCommand()
{
    static const Command command{"dump", "FILE [--password P] [--json]",
                                 "print a record file's header, fields and records", &runDump};
    return command;
}

} // namespace lumo::cli
