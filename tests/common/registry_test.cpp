/*
 * Checks the program's settings, kept under its registry key in a store inside a temporary home
 * folder. Most tests go through the RegGet and RegSet functions, then read the value back raw,
 * which tells a default that was merely returned from one that was also stored. The identity tests
 * put a text under "ID" before GetMachineId parses or replaces it, and compare both the Guid and
 * the text left behind. The rest cover the text and byte forms of a Guid, hex parsing, and a home
 * folder that can't be created.
 */
#include "common/registry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/system/registry.h"
#include "platform/system/system.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempHomeTest;

class ProgramKey : public TempHomeTest {
 protected:
  std::string StoreText() const { return home_.Read("registry.txt"); }
  // Opens the key afresh and queries it directly, so no default is filled in or written back. A
  // value that doesn't exist leaves the type as None.
  plat::RegValue Raw(const char* name) {
    plat::RegValue v;
    OpenProgramKey()->Query(name, v);
    return v;
  }
};

TEST_F(ProgramKey, DwordDefaultIsWrittenBack) {
  // This read is also a write: the default 0 ends up in the store, as the raw query then shows.
  EXPECT_EQ(RegGetDword("Lobby", 0), 0u);
  auto v = Raw("Lobby");
  EXPECT_EQ(v.type, plat::RegType::Dword);
  EXPECT_EQ(v.dword, 0u);
  RegSetDword("Lobby", 1);
  EXPECT_EQ(RegGetDword("Lobby", 0), 1u);
  EXPECT_EQ(RegGetDword("LOBBY", 7), 1u) << "value names ignore case";
}

TEST_F(ProgramKey, StringWithoutDefaultIsNullAndWritesNothing) {
  EXPECT_EQ(RegGetString("GfxDLL", nullptr), nullptr);
  // A null default leaves nothing to store, so the failed read must not create the value.
  EXPECT_EQ(Raw("GfxDLL").type, plat::RegType::None);
  RegSetString("GfxDLL", "");
  EXPECT_EQ(RegGetString("GfxDLL", nullptr), nullptr) << "an empty text counts as missing";
}

TEST_F(ProgramKey, StringRoundTripsAndDefaultsAreStored) {
  EXPECT_STREQ(RegGetString("LASTTARVEXIIGAME", "DEFAULT.UI"), "DEFAULT.UI");
  EXPECT_EQ(Raw("LASTTARVEXIIGAME").text, "DEFAULT.UI");
  RegSetString("NAME1", "ABCD");
  EXPECT_STREQ(RegGetString("name1", nullptr), "ABCD");
  // The store is a text file, so an equals sign, a backslash and a line break have to come back
  // unchanged.
  const std::string odd = "with = sign, back\\slash\nand a line break";
  RegSetString("odd", odd.c_str());
  EXPECT_EQ(std::string(RegGetString("odd", nullptr)), odd);
  EXPECT_NE(StoreText().find("[Software\\Quendral\\TarvexII\\1.0]"), std::string::npos);
}

TEST_F(ProgramKey, WrongTypeOrTooLongFallsBackToTheDefault) {
  RegSetDword("GfxDLL", 5);
  EXPECT_STREQ(RegGetString("GfxDLL", "gfx_soft"), "gfx_soft");
  RegSetString("Lobby", "1");
  // The text "1" is not converted to a number; the wrong type alone brings the default.
  EXPECT_EQ(RegGetDword("Lobby", 3), 3u);
  RegSetString("long", std::string(300, 'x').c_str());
  // A text of 300 characters is treated as missing rather than handed back cut short.
  EXPECT_EQ(RegGetString("long", nullptr), nullptr);
}

TEST_F(ProgramKey, ValuesSurviveAnotherProgramsWrites) {
  RegSetString("GfxDLL", "gfx_glide");
  // A second program (the chooser) writes its own value meanwhile.
  auto other = plat::RegistryKey::Open("Software\\Quendral\\TarvexII\\1.0", plat::RegAccess::Full);
  ASSERT_TRUE(other);
  other->SetDword("Lobby", 1);
  // This write follows the other program's, and must not put back a state of the key from before
  // Lobby was set.
  RegSetString("ID", "{00000000-0000-0000-0000-000000000000}");
  EXPECT_STREQ(RegGetString("GfxDLL", nullptr), "gfx_glide");
  EXPECT_EQ(RegGetDword("Lobby", 0), 1u);
}

struct IdCase {
  const char* text;
  bool valid;
  Guid expected;
};

// Combines the key fixture with the table parameter, so each case starts with its own temporary
// store.
class MachineIdTable : public ProgramKey, public ::testing::WithParamInterface<IdCase> {};

TEST_P(MachineIdTable, ParsesOrReplaces) {
  const auto& c = GetParam();
  RegSetString("ID", c.text);
  const Guid* id = GetMachineId();
  ASSERT_NE(id, nullptr);
  const std::string stored = Raw("ID").text;
  if (c.valid) {
    EXPECT_EQ(std::memcmp(id, &c.expected, sizeof(Guid)), 0);
    EXPECT_EQ(stored, c.text) << "a valid identity is not rewritten";
  } else {
    // The text form is 38 characters, and the array adds one for the terminator.
    char text[39];
    FormatGuid(*id, text);
    EXPECT_EQ(stored, text) << "a malformed identity is replaced and written back";
    EXPECT_NE(stored, c.text);
  }
}

constexpr Guid kSample{0x23B42B70, 0x7649, 0x11D0, {0x93, 0x66, 0x00, 0x20, 0xAF, 0xF6, 0xA0, 0x97}};

// The opening brace and the dashes are required, but the digits are read leniently: lower case is
// accepted, and the G in 23B42B7G counts as 0, giving 23B42B70.
INSTANTIATE_TEST_SUITE_P(
    Cases, MachineIdTable,
    ::testing::Values(IdCase{"{23B42B70-7649-11D0-9366-0020AFF6A097}", true, kSample},
                      IdCase{"{23b42b70-7649-11d0-9366-0020aff6a097}", true, kSample},
                      IdCase{"{23B42B7G-7649-11D0-9366-0020AFF6A097}", true,
                             Guid{0x23B42B70, 0x7649, 0x11D0, {0x93, 0x66, 0x00, 0x20, 0xAF, 0xF6, 0xA0, 0x97}}},
                      IdCase{"{23B42B70-7649-11D0-9366-0020AFF6A097", true, kSample},  // closing brace ignored
                      IdCase{"{23B42B70-7649-11D0-9366+0020AFF6A097}", false, {}},     // fourth '-' missing
                      IdCase{"{23B42B70+7649-11D0-9366-0020AFF6A097}", false, {}},
                      IdCase{"23B42B70-7649-11D0-9366-0020AFF6A097}", false, {}},     // no opening brace
                      IdCase{"{23B42B70-76", false, {}},                               // cut short
                      IdCase{"", false, {}}));

TEST_F(ProgramKey, MissingIdentityIsCreatedOnceAndKept) {
  // The Guid is copied, not kept as a pointer, so the second call can't alter what it is compared
  // with.
  const Guid first = *GetMachineId();
  const std::string text = Raw("ID").text;
  ASSERT_EQ(text.size(), 38u);
  EXPECT_EQ(text.front(), '{');
  EXPECT_EQ(text.back(), '}');
  for (char ch : text) EXPECT_TRUE(ch == '{' || ch == '}' || ch == '-' || (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'F'));
  const Guid second = *GetMachineId();
  EXPECT_EQ(std::memcmp(&first, &second, sizeof(Guid)), 0);
  EXPECT_EQ(Raw("ID").text, text);
}

TEST(Guid, FormatsAndSerialises) {
  char text[39];
  FormatGuid(kSample, text);
  EXPECT_STREQ(text, "{23B42B70-7649-11D0-9366-0020AFF6A097}");
  std::uint8_t bytes[16];
  // The first three fields are stored low byte first, so 0x23B42B70 becomes 70 2B B4 23, while the
  // last eight bytes keep their order.
  GuidToBytes(kSample, bytes);
  const std::uint8_t expected[16] = {0x70, 0x2B, 0xB4, 0x23, 0x49, 0x76, 0xD0, 0x11,
                                     0x93, 0x66, 0x00, 0x20, 0xAF, 0xF6, 0xA0, 0x97};
  EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
}

TEST(ParseHexBytes, StoresLastToFirstAndStopsAtTheEnd) {
  std::uint8_t out[4] = {9, 9, 9, 9};
  const char* text = "A1b2c3D4tail";
  // The first pair of digits goes to the highest index, so "A1" lands in out[3]. Four bytes take
  // eight digits, and the result points at "tail".
  const char* rest = ParseHexBytes(text, out, 4);
  EXPECT_EQ(rest, text + 8);
  EXPECT_EQ(out[3], 0xA1);
  EXPECT_EQ(out[2], 0xB2);
  EXPECT_EQ(out[1], 0xC3);
  EXPECT_EQ(out[0], 0xD4);
  const char* shortText = "F";
  // The single digit becomes the high half of its byte, 0xF0, and the byte with no digits left
  // becomes 0.
  rest = ParseHexBytes(shortText, out, 2);
  EXPECT_EQ(rest, shortText + 1) << "never past the end of the text";
  EXPECT_EQ(out[1], 0xF0);
  EXPECT_EQ(out[0], 0x00);
}

TEST_F(TempHomeTest, UnwritableHomeFallsBackToReadOnlyAndDefaults) {
  // A home folder that cannot be created: no key at all. Readers give their
  // defaults (never another value's text), writers do nothing.
  plat::SetEnv("TARVEX_HOME", home_.Write("plainfile", "x") + "/sub");
  // The home path lies below an ordinary file, so no folder can be made there. This write is
  // dropped, and the reads after it must not show "gfx_opengl".
  RegSetString("GfxDLL", "gfx_opengl");
  EXPECT_EQ(RegGetDword("Lobby", 4), 4u);
  EXPECT_STREQ(RegGetString("GfxDLL", "fallback"), "fallback");
  EXPECT_EQ(RegGetString("GfxDLL", nullptr), nullptr);
}

}  // namespace
