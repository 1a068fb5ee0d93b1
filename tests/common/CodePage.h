#pragma once

#include "text/GbkCodec.h"

#include <optional>
#include <string>

namespace lumo::test {

// Windows converts GB18030 text through its code page 54936, which Wine before version 9 does not
// have (the codec then falls back to GBK): tests of GB18030's own characters are left out there.
inline bool noGb18030CodePage()
{
#ifdef _WIN32
    return text::utf8ToGbk("😀") != std::optional<std::string>("\x94\x39\xFC\x36");
#else
    return false;
#endif
}

} // namespace lumo::test

#define SKIP_WITHOUT_GB18030_CODE_PAGE()                                                                     \
    if (lumo::test::noGb18030CodePage()) GTEST_SKIP() << "this system has no GB18030 code page"
