// Profile names from the text of a Chromium "Preferences" file.
#include <cstdint>
#include <cstdlib>

#include "core/history/ChromeHistoryReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto name = quorvi::profileNameFromPreferences(text); name && name->isEmpty())
        std::abort(); // a name, when there is one, is never empty
    return 0;
}
