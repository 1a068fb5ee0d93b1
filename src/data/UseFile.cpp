#include "data/UseFile.h"

namespace lumo::data {

UseFile::UseFile(store::RecordStore& store, DataFile file)
    : m_store(store), m_before(store.current()), m_ok(store.select(selectName(file)))
{
}

UseFile::UseFile(store::RecordStore& store, const std::string& runDir, DataFile file)
    : m_store(store), m_before(store.current()), m_ok(openDataFile(store, runDir, file))
{
}

UseFile::~UseFile()
{
    if (!m_before) return;
    // The earlier file may have been closed meanwhile; then the current file stays as it is.
    const int error = m_store.lastError();
    m_store.select(m_before);
    m_store.setLastError(error);
}

} // namespace lumo::data
