/*
 * Draws 16 random bytes, stamps the version and variant bits into them and spells them out as
 * lower-case hex with dashes.
 */
#include "pty/terminal_id.h"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <random>

namespace pimlet {

std::string new_terminal_id() {
    std::array<uint8_t, 16> bytes{};
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (n > 0) {
            filled += static_cast<size_t>(n);
        } else if (errno != EINTR) {
            // getrandom cannot fail on a kernel we run on; keep ids unique all the same.
            std::random_device device;
            for (auto& byte : bytes) byte = static_cast<uint8_t>(device());
            break;
        }
    }
    // Byte 6 gets 4 as its high digit, so 0xFF becomes 0x4F; byte 8 gets 10 as its top two bits,
    // so 0xFF becomes 0xBF.
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3F) | 0x80);

    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(36);
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before these bytes give groups of 8, 4, 4, 4 and 12 digits, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) id.push_back('-');
        id.push_back(kHex[bytes[i] >> 4]);
        id.push_back(kHex[bytes[i] & 0x0F]);
    }
    return id;
}

}  // namespace pimlet
