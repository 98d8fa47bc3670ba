/*
 * Checks an address's scheme and characters before handing it to the next opener.
 */
#include "session/web_address.h"

namespace mirtok::session {

bool isWebAddress(std::string_view url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        return false;
    }
    for (const char c : url) {
        // Where char is signed, non-ASCII bytes are negative and fail the first test.
        if (c <= ' ' || c >= 0x7f) {
            return false;
        }
    }
    return true;
}

void WebAddressOpener::open(std::string_view url) {
    if (isWebAddress(url)) {
        next_.open(url);
    }
}

}  // namespace mirtok::session
