/*
 * Maps link result codes to fixed English texts by position in a table.
 */
#include "shared/ResultCode.h"

#include <array>

QString Result::linkText(int code) {
    static const std::array<const char*, 9> texts = {
        "Success.",
        "Communications port not opened.",
        "No response error.",
        "Response does not match command error.",
        "Invalid command selector error.",
        "Read value not found error.",
        "Unsuccessful response error.",
        "Communications could not be established.",
        "Busy!  Not ready for serial command.",
    };
    // Without this test, -900 would index entry 900 of nine.
    if (code > 0 || code < -8)
        return QString();
    // Code -5 picks texts[5], so the texts must stay in code order.
    return QString::fromLatin1(texts[static_cast<size_t>(-code)]);
}
