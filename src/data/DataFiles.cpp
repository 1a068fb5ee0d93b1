#include "data/DataFiles.h"

#include "data/Patience.h"
#include "data/Schema.h"
#include "data/UseFile.h"
#include "store/ErrorCode.h"
#include "store/NewFile.h"
#include "store/PlatformFile.h"
#include "store/TemporaryFile.h"
#include "text/GbkCodec.h"

#include <filesystem>
#include <system_error>

namespace lumo::data {
namespace {

const char* fileName(DataFile file)
{
    switch (file) {
    case DataFile::User: return "用户库.edb";
    case DataFile::Entry: return "记录库.edb";
    case DataFile::Party: return "allname.edb";
    case DataFile::Category: return "save1.edb";
    case DataFile::Counterparty: return "save2.edb";
    }
    return "";
}

store::FieldDef text(const std::string& name, std::int32_t width)
{
    return {name, static_cast<std::int32_t>(store::FieldType::Text), width};
}

store::FieldDef typed(const std::string& name, store::FieldType type)
{
    return {name, static_cast<std::int32_t>(type), 20};
}

} // namespace

std::string dataFolder(const std::string& runDir)
{
    return runDir + "/data";
}

std::string dataFilePath(const std::string& runDir, DataFile file)
{
    return dataFolder(runDir) + "/" + fileName(file);
}

std::string selectName(DataFile file)
{
    const std::string name = fileName(file);
    return name.substr(0, name.size() - 4);
}

const std::vector<store::FieldDef>& schema(DataFile file)
{
    using store::FieldType;
    static const std::vector<store::FieldDef> user = {text(field::account(), 20),
                                                      text(field::password(), 20)};
    static const std::vector<store::FieldDef> entry = {typed(field::date(), FieldType::DateTime),
                                                       text(field::person(), 20),
                                                       text(field::type(), 20),
                                                       typed(field::amount(), FieldType::Double),
                                                       text(field::category(), 512),
                                                       text(field::counterparty(), 512),
                                                       text(field::note(), 512)};
    static const std::vector<store::FieldDef> party = {text(field::partyName(), 20),
                                                       text(field::gender(), 20)};
    static const std::vector<store::FieldDef> category = {text(field::category(), 20)};
    static const std::vector<store::FieldDef> counterparty = {text(field::counterparty(), 20)};
    switch (file) {
    case DataFile::User: return user;
    case DataFile::Entry: return entry;
    case DataFile::Party: return party;
    case DataFile::Category: return category;
    case DataFile::Counterparty: return counterparty;
    }
    return user;
}

bool makeDataFolder(const std::string& runDir)
{
    const std::string folder = dataFolder(runDir);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(std::u8string(folder.begin(), folder.end())),
                                        ec);
    return !ec;
}

bool createIfMissing(store::RecordStore& store, const std::string& runDir, DataFile file)
{
    const std::string path = dataFilePath(runDir, file);
    if (store::fileExists(path)) {
        // A maker of the same file that died while another one finished left its temporary.
        store::TemporaryFile::removeStale(path);
        return true;
    }
    std::vector<std::vector<store::Value>> first;
    if (file == DataFile::User) first.push_back({text::gbk("admin"), text::gbk("ormib")});
    const int rc = store::makeNewFile(store, path, schema(file), kFilePassword, first);
    if (rc != 0) store.setLastError(rc);
    return rc == 0;
}

std::vector<std::string> textColumn(store::RecordStore& store, DataFile file, const std::string& field)
{
    std::vector<std::string> values;
    const UseFile use(store, file);
    if (!use) return values;
    const int index = store.current()->fieldIndex(field);
    if (index < 0) return values;
    PatientStore(store).scan([&](const store::RecordView& r) {
        values.push_back(r.field(index + 1).text());
        return true;
    });
    return values;
}

bool insideDataFolder(const std::string& runDir, DataFile file)
{
    const auto native = [](const std::string& utf8) {
        return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
    };
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::weakly_canonical(native(dataFolder(runDir)), ec);
    if (ec) return false;
    const std::filesystem::path target =
        std::filesystem::weakly_canonical(native(dataFilePath(runDir, file)), ec);
    return !ec && target.parent_path() == folder;
}

bool openDataFile(store::RecordStore& store, const std::string& runDir, DataFile file)
{
    // A link that leads out of the data folder would have the program read and write elsewhere.
    if (!insideDataFolder(runDir, file)) {
        store.setLastError(store::err::AccessDenied);
        return false;
    }
    return PatientStore(store).open(dataFilePath(runDir, file), kFilePassword);
}

} // namespace lumo::data
