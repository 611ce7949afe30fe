#pragma once
// The profile the SWF tests write with, and one tag written on its own as a
// record.

#include "swf/SwfProfile.h"
#include "swf/SwfTag.h"
#include "swf/SwfWriter.h"
#include "SwfTestBytes.h"

#include <string>

namespace pagrin::test {

inline const SwfProfile liteProfile = SwfProfile::flashLite11();

inline Bytes recordBytes(SwfTag& tag, const SwfProfile& profile = liteProfile)
{
    SwfWriter writer(profile);
    tag.accept(writer);
    return writer.output().bytes();
}

inline std::string record(SwfTag& tag, const SwfProfile& profile = liteProfile)
{
    return hexOf(recordBytes(tag, profile));
}

}  // namespace pagrin::test
