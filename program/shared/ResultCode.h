#pragma once

#include <QString>
#include <cstdint>

/// The result of every device operation: 0 success, -1..-8 link results, -900/-999 a wrong hardware
/// pair while going online, a positive value an error code reported by the device (named through
/// the alarm table). Callers treat anything but 0 as failure.
using ResultCode = std::int32_t;

namespace Result {
constexpr ResultCode Success = 0;
constexpr ResultCode PortNotOpened = -1;
constexpr ResultCode NoResponse = -2;
constexpr ResultCode ResponseMismatch = -3;
constexpr ResultCode InvalidSelector = -4;
constexpr ResultCode ValueNotFound = -5;
constexpr ResultCode Unsuccessful = -6;
constexpr ResultCode NotEstablished = -7;
constexpr ResultCode Busy = -8;
constexpr ResultCode WrongOptionModule = -900;
constexpr ResultCode WrongAmplifier = -999;

/// An error code the device itself reported: it received the command and refused it.
constexpr bool isDeviceError(ResultCode code) {
    return code > 0;
}

/// The device refused the command, or the command never reached it: the device holds what it held
/// before. Any other failure (an answer that went astray) leaves open whether it carried it out.
constexpr bool leftDeviceAsItWas(ResultCode code) {
    return isDeviceError(code) || code == PortNotOpened || code == Busy;
}

/// The link text of 0..-8 (the absolute value indexes the table); empty for any other code.
QString linkText(int code);
} // namespace Result
