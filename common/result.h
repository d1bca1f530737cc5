// Result codes: 32-bit values in the usual form, 0 for success and the high bit set
// for a failure. Every subsystem and every screen module answers with these.
#pragma once

#include <cstdint>

using Result = std::uint32_t;

inline constexpr Result kResultOk = 0x00000000;
inline constexpr Result kResultFalse = 0x00000001;
inline constexpr Result kResultFail = 0x80004005;
inline constexpr Result kResultNotImplemented = 0x80004001;   // a screen-module export missing
inline constexpr Result kResultOutOfMemory = 0x8007000E;
inline constexpr Result kResultBadArgument = 0x80070057;
inline constexpr Result kResultAccessDenied = 0x80070005;     // host settings version, unreadable data file
inline constexpr Result kResultAlreadyRegistered = 0x80040200;  // console command name taken
inline constexpr Result kResultAliasRecursion = 0x80040202;   // an alias called while it runs
inline constexpr Result kResultRecordTooSmall = 0x80080011;   // information record too small
inline constexpr Result kResultWindowFailed = 0x80040301;     // registering or creating the module window
inline constexpr Result kResultScreenOpenFailed = 0x80040302;  // opening the Glide screen
inline constexpr Result kResultTextureConvertFailed = 0x80040303;  // picture to texture conversion
inline constexpr Result kResultBadFileData = 0x80040401;  // a damaged or unsupported file (wave, disc manifest)

constexpr bool Succeeded(Result r) { return (r & 0x80000000u) == 0; }
constexpr bool Failed(Result r) { return (r & 0x80000000u) != 0; }
