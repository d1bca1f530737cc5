// The exports of the lobby plug-in (lobbylink.so), as a lobby host loads them: C
// names, 32-bit results; a window handle is a plat::Window*. Arguments named "unused"
// are not read.
#pragma once

#include "lobbylink/offer_settings.h"

namespace plat {
struct Window;
}

namespace lobby {

// 0 opened (or already open), 1 failed (errorText then says why).
using OpenOfferFn = int (*)(plat::Window* parent, const char* gameFolder, OfferSettings* offer, int* offerSize,
                            char* errorText, int errorTextSize);
using CloseOfferFn = int (*)();
// 0 applied, 1 refused (a size other than 24, no offer open, an offer unfit to show).
using OfferChangedFn = int (*)(void* unused, const OfferSettings* offer, int size);
using ModifyOfferFn = int (*)(void* unused, OfferSettings* offer);
// 0 ready, 1 failed. textOut receives text, at most 259 characters and a zero.
using PrelaunchOfferFn = int (*)(void* unused, const char* gameFolder, const char* text, char* textOut,
                                 void* unused2, const OfferSettings* offer);
using NegotiationFn = int (*)();

inline constexpr int kPrelaunchTextMax = 259;

inline constexpr const char* kOpenOfferName = "MPOpenOffer";
inline constexpr const char* kCloseOfferName = "MPCloseOffer";
inline constexpr const char* kOfferChangedName = "MPOnOfferChanged";
inline constexpr const char* kModifyOfferName = "MPModifyOffer";
inline constexpr const char* kPrelaunchOfferName = "MPPrelaunchOffer";
inline constexpr const char* kNegotiationRequiredName = "MPNegotiationRequired";
inline constexpr const char* kShutdownNegotiationName = "MPShutdownNegotiation";

inline constexpr const char* kNoFolderText = "No game folder given.";

}  // namespace lobby
