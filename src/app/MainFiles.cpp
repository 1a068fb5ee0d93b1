/*
 * Sets up and closes the program's record files. prepare must create and open the entry file, and
 * a failure there ends the program with a message. Each lookup file is then opened, read into a
 * list and closed again; a lookup that cannot be opened only leaves its list empty.
 */
#include "app/MainFiles.h"

#include "data/DataFiles.h"
#include "data/Schema.h"
#include "data/UseFile.h"
#include "store/PlatformFile.h"

namespace lumo::app {

using data::DataFile;

namespace {

// Opens the lookup file, reads the field and closes the file again; the file current before, the
// entry file, is current again afterwards.
std::vector<std::string> readLookup(store::RecordStore& store, const std::string& runDir, DataFile file,
                                    const std::string& field)
{
    std::vector<std::string> values;
    const data::UseFile lookup(store, runDir, file);
    // The lookup could not be opened: the list stays empty and there is nothing to close.
    if (!lookup) return values;
    values = data::textColumn(store, file, field);
    store.close(data::selectName(file));
    return values;
}

} // namespace

bool MainFiles::prepare(Lookups* lookups)
{
    *lookups = {};
    if (!data::createIfMissing(m_store, m_runDir, DataFile::Entry)) {
        m_prompter.error("数据库创建失败", "错误");
        return false;
    }
    if (!data::openDataFile(m_store, m_runDir, DataFile::Entry)) {
        m_prompter.error("打开数据库失败", "错误");
        return false;
    }
    // The party file is never created here; while it is missing, the people list stays empty.
    if (partyFileExists())
        lookups->people = readLookup(m_store, m_runDir, DataFile::Party, data::field::partyName());
    // A failed create is not checked here; readLookup gives an empty list when the file then
    // cannot be opened.
    data::createIfMissing(m_store, m_runDir, DataFile::Category);
    lookups->categories = readLookup(m_store, m_runDir, DataFile::Category, data::field::category());
    data::createIfMissing(m_store, m_runDir, DataFile::Counterparty);
    lookups->counterparties =
        readLookup(m_store, m_runDir, DataFile::Counterparty, data::field::counterparty());
    return true;
}

bool MainFiles::partyFileExists() const
{
    return store::fileExists(data::dataFilePath(m_runDir, DataFile::Party));
}

void MainFiles::closeAll()
{
    for (DataFile f :
         {DataFile::Entry, DataFile::Category, DataFile::Party, DataFile::Counterparty, DataFile::User})
        m_store.close(data::selectName(f));
}

} // namespace lumo::app
