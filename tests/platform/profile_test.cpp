// Private-profile files: sections and keys without regard to case, strings, integers,
// structures with their checksum, and writes that leave the old file when they fail.
#include "platform/system/profile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

class ProfileTest : public ::testing::Test {
 protected:
  std::string File() const { return folder_.str() + "/ABCD.UI"; }
  TempFolder folder_;
};

TEST_F(ProfileTest, ValuesAreFoundWithoutRegardToCaseAndKeepTheirPlaces) {
  ASSERT_TRUE(plat::ProfileWriteString(File(), "Soft 3D", "Name", "first"));
  ASSERT_TRUE(plat::ProfileWriteInt(File(), "TARVEXII", "CONFIGVERSION", 1));
  ASSERT_TRUE(plat::ProfileWriteInt(File(), "tarvexii", "SIZEOFUIDATA", -1188));
  ASSERT_TRUE(plat::ProfileWriteString(File(), "SOFT 3D", "NAME", "second"));
  EXPECT_EQ(plat::ProfileGetString(File(), "soft 3d", "name", "x"), "second");
  EXPECT_EQ(plat::ProfileGetInt(File(), "TarvexII", "configversion", -1), 1);
  EXPECT_EQ(plat::ProfileGetInt(File(), "TARVEXII", "SIZEOFUIDATA", 0), -1188);
  // One section each, the rewritten value in its old place, CR LF line ends.
  EXPECT_EQ(folder_.Read("ABCD.UI"),
            "[Soft 3D]\r\nName=second\r\n\r\n[TARVEXII]\r\nCONFIGVERSION=1\r\nSIZEOFUIDATA=-1188\r\n");
}

TEST_F(ProfileTest, MissingOrUnfitValuesGiveTheDefault) {
  folder_.Write("ABCD.UI", "; a comment\n[A]\nnum = 42 apples\nword=abc\nquoted = \" two words \"\nlong=" +
                               std::string(300, 'x') + "\n[B]\n");
  struct Case {
    const char* section;
    const char* key;
    long number;
    const char* text;
  } cases[] = {
      {"A", "num", 42, "42 apples"}, {"A", "word", 7, "abc"},  {"A", "quoted", 7, " two words "},
      {"B", "num", 7, "-"},          {"C", "num", 7, "-"},     {"A", "nothing", 7, "-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    EXPECT_EQ(plat::ProfileGetInt(File(), c.section, c.key, 7), c.number);
    EXPECT_EQ(plat::ProfileGetString(File(), c.section, c.key, "-"), c.text);
  }
  EXPECT_EQ(plat::ProfileGetString(File(), "A", "long", "").size(), plat::kProfileStringMax);
  EXPECT_EQ(plat::ProfileGetInt(folder_.str() + "/none.ui", "A", "num", 7), 7);
}

TEST_F(ProfileTest, StructuresAreHexPairsWithAChecksumAndRefusedWhenDamaged) {
  const std::uint8_t bytes[4] = {0x01, 0xAB, 0xFF, 0x60};
  ASSERT_TRUE(plat::ProfileWriteStruct(File(), "COMMON", "DATA", bytes, sizeof bytes));
  // The checksum byte is the low 8 bits of the sum: 0x01 + 0xAB + 0xFF + 0x60 = 0x20B.
  EXPECT_EQ(plat::ProfileGetString(File(), "COMMON", "DATA", ""), "01ABFF600B");
  std::uint8_t read[4] = {};
  ASSERT_TRUE(plat::ProfileGetStruct(File(), "COMMON", "DATA", read, sizeof read));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(read), 4), std::string(reinterpret_cast<const char*>(bytes), 4));

  const char* damaged[] = {"01ABFF600C", "01ABFF60", "01ABFF600B00", "01ABFG600B", "", "01abff600b"};
  for (const char* value : damaged) {
    SCOPED_TRACE(value);
    ASSERT_TRUE(plat::ProfileWriteString(File(), "COMMON", "DATA", value));
    std::uint8_t out[4] = {9, 9, 9, 9};
    const bool ok = plat::ProfileGetStruct(File(), "COMMON", "DATA", out, sizeof out);
    // Lower-case digits read as the same bytes; every other damage is refused.
    EXPECT_EQ(ok, std::string(value) == "01abff600b");
    if (!ok) EXPECT_EQ(out[0], 9);
  }
  // The wrong length for the structure asked for.
  std::uint8_t three[3];
  EXPECT_FALSE(plat::ProfileGetStruct(File(), "COMMON", "DATA", three, sizeof three));
}

TEST_F(ProfileTest, AFailedWriteLeavesTheOldFile) {
  ASSERT_TRUE(plat::ProfileWriteInt(File(), "TARVEXII", "CONFIGVERSION", 1));
  const std::string before = folder_.Read("ABCD.UI");
  // Names and values that cannot stand on a profile line are refused.
  EXPECT_FALSE(plat::ProfileWriteString(File(), "A]B", "k", "v"));
  EXPECT_FALSE(plat::ProfileWriteString(File(), "A", "k=1", "v"));
  EXPECT_FALSE(plat::ProfileWriteString(File(), "A", "k", "two\r\nlines"));
  EXPECT_FALSE(plat::ProfileWriteString(File(), "", "k", "v"));
  // A folder that cannot be written to: the new file cannot be made beside the old.
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  const bool wrote = plat::ProfileWriteInt(File(), "TARVEXII", "CONFIGVERSION", 2);
  std::filesystem::permissions(folder_.path(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  if (::geteuid() != 0) EXPECT_FALSE(wrote);
  if (!wrote) EXPECT_EQ(folder_.Read("ABCD.UI"), before);
  EXPECT_EQ(std::filesystem::directory_iterator(folder_.path())->path().filename(), "ABCD.UI");
}

}  // namespace
