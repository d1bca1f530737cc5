/*
 * Tests the file service, which looks for a requested name through an ordered list of folders and
 * hands out reference-counted memory blocks. Each test gets a fresh service with two real folders
 * in a temporary tree, writes the files it needs there and loads them by name. Blocks that a test
 * leaves held are given back when the last Release destroys the service. Besides the bytes, the
 * tests compare result codes, cleared outputs and the record kept for a block.
 */
#include "game/core/data/file_service.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/system/files.h"
#include "tests/support/temp_folder.h"

namespace {

using testsupport::TempFolder;

// A local "Data" folder and a CD "DATA" folder, added as start-up adds them: the CD
// first, then "Data" in front of it.
class FileServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(root_.path() / "Data");
    std::filesystem::create_directories(root_.path() / "cd" / "DATA");
    fs_ = CreateFileService();
    ASSERT_NE(fs_, nullptr);
    ASSERT_EQ(fs_->FileServiceAddFolder((root_.str() + "/cd/DATA").c_str(), nullptr, 0, &cd_), kResultOk);
    ASSERT_EQ(fs_->FileServiceAddFolder((root_.str() + "/Data").c_str(), nullptr, 0, &local_), kResultOk);
  }
  // The fixture holds the one reference made at creation. A result other than 0 means that a test
  // took a reference and did not give it back.
  void TearDown() override {
    if (fs_) EXPECT_EQ(fs_->Release(), 0u);
  }

  void Local(const std::string& name, const std::string& text) { root_.Write("Data/" + name, text); }
  void Cd(const std::string& name, const std::string& text) { root_.Write("cd/DATA/" + name, text); }

  // Loads a file and returns its text ("<code>" on failure), keeping the block.
  std::string LoadText(const char* name, void** block = nullptr, std::uint32_t flags = kFileRead) {
    // Without a block pointer the caller cannot free the block, which then stays held until the
    // service goes. The pointer is stored before the result is looked at, so after a failure the
    // caller sees what the service left there.
    void* data = nullptr;
    std::uint32_t size = 0;
    const Result r = fs_->FileServiceLoad(name, flags, &data, &size);
    if (block) *block = data;
    if (r != kResultOk) return "<" + std::to_string(r) + ">";
    return std::string(static_cast<const char*>(data), size);
  }

  TempFolder root_;
  FileService* fs_ = nullptr;
  FolderEntry cd_ = nullptr;
  FolderEntry local_ = nullptr;
};

TEST_F(FileServiceTest, SearchesLocalDataBeforeTheCd) {
  Local("both.txt", "local");
  Cd("both.txt", "cd");
  Cd("Sounds/only.wav", "cd only");
  void* a = nullptr;
  void* b = nullptr;
  EXPECT_EQ(LoadText("both.txt", &a), "local");
  EXPECT_EQ(LoadText("Sounds\\only.wav", &b), "cd only");
  EXPECT_NE(std::strstr(fs_->FileServiceRecordOf(b)->path, "/cd/DATA"), nullptr);

  // Starting from 1 and 7 shows that a failed load clears both outputs rather than leaving them
  // alone.
  void* data = reinterpret_cast<void*>(1);
  std::uint32_t size = 7;
  EXPECT_EQ(fs_->FileServiceLoad("missing.txt", kFileRead, &data, &size), kResultFail);
  EXPECT_EQ(data, nullptr);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(fs_->FileServiceLoad("both.txt", kFileRead, nullptr, nullptr), kResultBadArgument);
  EXPECT_EQ(fs_->FileServiceFree(a), kResultOk);
  EXPECT_EQ(fs_->FileServiceFree(b), kResultOk);
}

TEST_F(FileServiceTest, FolderOrderFollowsTheInsertFlags) {
  TempFolder other;
  FolderEntry last = nullptr, middle = nullptr;
  ASSERT_EQ(fs_->FileServiceAddFolder(other.str().c_str(), nullptr, kFolderAtEnd, &last), kResultOk);
  // Goes in front of last, not of the whole list. The folder m was not created, which is accepted
  // without kFolderMustExist.
  ASSERT_EQ(fs_->FileServiceAddFolder((other.str() + "/m").c_str(), last, 0, &middle), kResultOk);
  std::vector<FolderEntry> order;
  fs_->FileServiceForEachFolder(
      [](FolderEntry e, FileRecord*, std::uint32_t, void* user) {
        static_cast<std::vector<FolderEntry>*>(user)->push_back(e);
        return 0;
      },
      &order);
  EXPECT_EQ(order, (std::vector<FolderEntry>{local_, cd_, middle, last}));

  // A negative answer stops the walk and fails it.
  int calls = 0;
  EXPECT_EQ(fs_->FileServiceForEachFolder(
                [](FolderEntry, FileRecord*, std::uint32_t, void* user) {
                  ++*static_cast<int*>(user);
                  return -1;
                },
                &calls),
            kResultFail);
  EXPECT_EQ(calls, 1);

  EXPECT_EQ(fs_->FileServiceRemoveFolder(middle), kResultOk);
  EXPECT_EQ(fs_->FileServiceRemoveFolder(nullptr), kResultBadArgument);
  EXPECT_EQ(fs_->FileServiceRemoveFolder(middle), kResultBadArgument);  // gone already
}

TEST_F(FileServiceTest, AddFolderFlagsAndChecks) {
  const std::string file = root_.Write("plain.txt", "x");
  FolderEntry out = reinterpret_cast<FolderEntry>(1);
  EXPECT_EQ(fs_->FileServiceAddFolder(root_.str().c_str(), nullptr, kFolderUnsupported, &out), kResultNotImplemented);
  EXPECT_EQ(fs_->FileServiceAddFolder(file.c_str(), nullptr, kFolderMustExist, &out), kResultFail);
  EXPECT_EQ(fs_->FileServiceAddFolder((root_.str() + "/nope").c_str(), nullptr, kFolderMustExist, &out), kResultFail);
  EXPECT_EQ(fs_->FileServiceAddFolder(root_.str().c_str(), nullptr, kFolderMustExist, &out), kResultOk);
  // A relative folder is taken from the current folder, without a trailing separator.
  EXPECT_EQ(fs_->FileServiceAddFolder("Data/", nullptr, 0, &out), kResultOk);
  FileRecord* record = nullptr;
  fs_->FileServiceForEachFolder(
      [](FolderEntry, FileRecord* r, std::uint32_t, void* user) {
        *static_cast<FileRecord**>(user) = r;
        // The new folder was put in front, so the first visit is the one wanted and -1 ends the
        // walk there.
        return -1;
      },
      &record);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(std::string(record->path), plat::CurrentFolder() + "/Data");
}

TEST_F(FileServiceTest, SharesByFileNameAndReleasesByReferenceCount) {
  Local("TarvexII.dat", "db");
  Local("Maps/Sun.map", "map");
  void* first = nullptr;
  void* second = nullptr;
  LoadText("TarvexII.dat", &first);
  LoadText("TarvexII.dat", &second);
  EXPECT_EQ(first, second);
  // Two loads, one block, two references. The first free therefore leaves the block known, the
  // second removes it and the third fails; from then on the pointer serves only as an address to
  // look up.
  EXPECT_EQ(fs_->FileServiceRecordOf(first)->references, 2u);
  EXPECT_EQ(fs_->FileServiceFree(first), kResultOk);
  EXPECT_STREQ(fs_->FileServiceNameOf(first), "TarvexII.dat");
  EXPECT_EQ(fs_->FileServiceFree(first), kResultOk);
  EXPECT_EQ(fs_->FileServiceNameOf(first), nullptr);
  EXPECT_EQ(fs_->FileServiceFree(first), kResultFail);

  // A name with a folder in it never shares: every request is a copy of its own.
  void* map1 = nullptr;
  void* map2 = nullptr;
  LoadText("Maps\\Sun.map", &map1);
  LoadText("Maps\\Sun.map", &map2);
  EXPECT_NE(map1, map2);
  EXPECT_STREQ(fs_->FileServiceNameOf(map1), "Sun.map");
  EXPECT_STREQ(fs_->FileServiceRequestedNameOf(map1), "Maps\\Sun.map");
  // Nor does a block of the same file name from another folder.
  Local("Sun.map", "other");
  void* top = nullptr;
  EXPECT_EQ(LoadText("Sun.map", &top), "other");
  EXPECT_NE(top, map1);
  EXPECT_NE(top, map2);
  for (void* p : {map1, map2, top}) EXPECT_EQ(fs_->FileServiceFree(p), kResultOk);
}

TEST_F(FileServiceTest, FreeFindsTheBlockOfAnyPointerIntoIt) {
  Local("a.bin", "0123456789");
  const auto at = [](void* p, int offset) { return static_cast<const std::uint8_t*>(p) + offset; };
  // The file has 10 bytes, so offset 10 is one past the last byte and still counts as part of the
  // block. Each round loads anew because the free before it removed the block.
  for (int offset : {0, 5, 10}) {  // start, middle, just past the end
    void* data = nullptr;
    LoadText("a.bin", &data);
    ASSERT_NE(data, nullptr);
    EXPECT_STREQ(fs_->FileServiceNameOf(at(data, offset)), "a.bin");
    EXPECT_EQ(fs_->FileServiceFree(at(data, offset)), kResultOk) << offset;
    EXPECT_EQ(fs_->FileServiceRecordOf(data), nullptr) << offset;
  }
  int other = 0;
  EXPECT_EQ(fs_->FileServiceFree(&other), kResultFail);
  EXPECT_EQ(fs_->FileServiceFree(nullptr), kResultFail);
  EXPECT_EQ(fs_->FileServiceNameOf(&other), nullptr);
  EXPECT_EQ(fs_->FileServiceRequestedNameOf(&other), nullptr);
}

TEST_F(FileServiceTest, LoadModesAndRecordFlags) {
  Local("m.bin", "mapped bytes");
  struct Case {
    std::uint32_t flags;
    std::uint32_t recordFlags;
  } cases[] = {{kFileRead, kFileRead | kFileFixedDrive},
               {kFileMapped, kFileMapped | kFileFixedDrive},
               {0, kFileMapped | kFileFixedDrive}};  // local disks are mapped
  // The expected records carry kFileFixedDrive, so the temporary folder has to lie on a fixed
  // disk. With no mode flag the service picks one itself and records its choice.
  for (const Case& c : cases) {
    void* data = nullptr;
    EXPECT_EQ(LoadText("m.bin", &data, c.flags), "mapped bytes");
    EXPECT_EQ(fs_->FileServiceRecordOf(data)->flags, c.recordFlags) << c.flags;
    // Needed in each round: a block still held would be shared with the next load of m.bin, and
    // its record would show the flags of the earlier load.
    EXPECT_EQ(fs_->FileServiceFree(data), kResultOk);
  }
}

TEST_F(FileServiceTest, EmptyAndUnreadableFilesFailWithClearedOutputs) {
  Local("empty.dat", "");
  std::filesystem::create_directories(root_.path() / "Data" / "folder.dat");  // exists, cannot be read
  struct Case {
    const char* name;
    std::uint32_t flags;
    Result result;
  } cases[] = {{"empty.dat", kFileRead, kResultFail},
               {"empty.dat", kFileMapped, kResultFail},
               // A reader that names damaged files asks to tell an empty one from a missing one.
               {"empty.dat", kFileRead | kFileEmptyIsDamaged, kResultBadFileData},
               {"empty.dat", kFileMapped | kFileEmptyIsDamaged, kResultBadFileData},
               {"missing.dat", kFileRead | kFileEmptyIsDamaged, kResultFail},
               {"folder.dat", kFileRead | kFileEmptyIsDamaged, kResultAccessDenied},
               {"folder.dat", kFileRead, kResultAccessDenied},
               {"folder.dat", kFileMapped, kResultAccessDenied}};
  // Empty and missing files give the same kResultFail unless kFileEmptyIsDamaged is set; then only
  // the empty one changes, to kResultBadFileData. A folder under the requested name is found but
  // cannot be read, and gives kResultAccessDenied whether read or mapped.
  for (const Case& c : cases) {
    void* data = reinterpret_cast<void*>(1);
    std::uint32_t size = 9;
    EXPECT_EQ(fs_->FileServiceLoad(c.name, c.flags, &data, &size), c.result) << c.name << " " << c.flags;
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
  }
}

TEST_F(FileServiceTest, NamesMatchFoldersIgnoringCase) {
  root_.Write("Data/config/autoexec.cfg", "bind F1 \"echo F1\"\n");
  // A separate service, so that the only folder it knows is the one added as DATA; the fixture's
  // service would find the file through Data.
  FileService* fs = CreateFileService();
  // "DATA" names the folder "Data"; "CONFIG\AutoExec.cfg" the file "config/autoexec.cfg".
  ASSERT_EQ(fs->FileServiceAddFolder((root_.str() + "/DATA").c_str(), nullptr, kFolderMustExist, nullptr), kResultOk);
  void* data = nullptr;
  std::uint32_t size = 0;
  ASSERT_EQ(fs->FileServiceLoad("CONFIG\\AutoExec.cfg", kFileRead, &data, &size), kResultOk);
  EXPECT_EQ(std::string(static_cast<const char*>(data), size), "bind F1 \"echo F1\"\n");
  EXPECT_STREQ(fs->FileServiceNameOf(data), "AutoExec.cfg");
  EXPECT_EQ(fs->Release(), 0u);  // releases the block too
}

TEST_F(FileServiceTest, FolderStackPutsTheCurrentFolderBetweenFolderAndName) {
  Local("Models/a.mmg", "model");
  Local("a.mmg", "top");
  Cd("Models/b.mmg", "cd model");
  // With 0 the call saves the current folder and replaces it. The search then joins each listed
  // folder with Models and the name, so b.mmg is found on the CD when Data/Models lacks it.
  EXPECT_EQ(fs_->FileServicePushFolder("Models", 0), kResultOk);
  void* a = nullptr;
  EXPECT_EQ(LoadText("a.mmg", &a), "model");
  EXPECT_STREQ(fs_->FileServiceRequestedNameOf(a), "a.mmg");
  EXPECT_NE(std::strstr(fs_->FileServiceRecordOf(a)->path, "/Data/Models/a.mmg"), nullptr);
  EXPECT_EQ(LoadText("b.mmg"), "cd model");

  // Appending changes the current folder without saving it.
  Local("Models/Hi/c.mmg", "deeper");
  // The current folder becomes Models\Hi. Only the push before saved anything, so the pops below
  // lead back to the empty folder and not to plain Models.
  EXPECT_EQ(fs_->FileServicePushFolder("\\Hi", 1), kResultOk);
  EXPECT_EQ(LoadText("c.mmg"), "deeper");

  // Saves Models\Hi and makes the current folder empty. The first pop brings Models\Hi back, the
  // second the empty folder from the start, and the third has nothing left to restore.
  EXPECT_EQ(fs_->FileServicePushFolder(nullptr, 0), kResultOk);
  // The block of Models/a.mmg is still held under the same file name, but its path differs, so it
  // is not shared.
  EXPECT_EQ(LoadText("a.mmg"), "top");
  EXPECT_EQ(fs_->FileServicePopFolder(), kResultOk);
  EXPECT_EQ(LoadText("c.mmg"), "deeper");
  EXPECT_EQ(fs_->FileServicePopFolder(), kResultOk);
  EXPECT_EQ(LoadText("a.mmg"), "top");  // the empty current folder at start
  EXPECT_EQ(fs_->FileServicePopFolder(), kResultFail);
}

TEST_F(FileServiceTest, CreatedBuffersAreWrittenBelowTheFirstFolder) {
  void* buffer = nullptr;
  ASSERT_EQ(fs_->FileServiceCreateBuffer("Graphics\\x.3dx", 4, &buffer), kResultOk);
  std::memcpy(buffer, "TEXL", 4);
  EXPECT_EQ(fs_->FileServiceRecordOf(buffer)->flags, kFileCreated | kFileRead);
  EXPECT_STREQ(fs_->FileServiceRequestedNameOf(buffer), "Graphics\\x.3dx");

  // The missing folder "Graphics" is made; a second write without overwrite fails.
  EXPECT_EQ(fs_->FileServiceWrite(nullptr, buffer, 0), kResultOk);
  EXPECT_EQ(root_.Read("Data/Graphics/x.3dx"), "TEXL");
  EXPECT_EQ(fs_->FileServiceWrite(nullptr, buffer, 0), kResultFail);
  std::memcpy(buffer, "NEW!", 4);
  EXPECT_EQ(fs_->FileServiceWrite(nullptr, buffer, 1), kResultOk);
  EXPECT_EQ(root_.Read("Data/Graphics/x.3dx"), "NEW!");
  // Into a given folder; writing does not release the block.
  EXPECT_EQ(fs_->FileServiceWrite(cd_, buffer, 1), kResultOk);
  EXPECT_EQ(root_.Read("cd/DATA/Graphics/x.3dx"), "NEW!");

  // Only the last folder level is made.
  void* deep = nullptr;
  ASSERT_EQ(fs_->FileServiceCreateBuffer("One\\Two\\y.bin", 1, &deep), kResultOk);
  EXPECT_EQ(fs_->FileServiceWrite(nullptr, deep, 1), kResultFail);
  EXPECT_FALSE(std::filesystem::exists(root_.path() / "Data" / "One"));
  // Freed before the write of all created blocks below, which would otherwise try to write this
  // one too.
  EXPECT_EQ(fs_->FileServiceFree(deep), kResultOk);

  // Null writes every created block; loaded blocks are not written.
  Local("loaded.txt", "abc");
  void* loaded = nullptr;
  LoadText("loaded.txt", &loaded);
  void* second = nullptr;
  ASSERT_EQ(fs_->FileServiceCreateBuffer("second.bin", 2, &second), kResultOk);
  std::memcpy(second, "ok", 2);
  // Overwriting must be allowed here: the buffer of x.3dx is still held and is written once more
  // over its file in Data.
  EXPECT_EQ(fs_->FileServiceWrite(local_, nullptr, 1), kResultOk);
  EXPECT_EQ(root_.Read("Data/second.bin"), "ok");

  int unknown = 0;
  EXPECT_EQ(fs_->FileServiceWrite(nullptr, &unknown, 1), kResultFail);
  EXPECT_EQ(fs_->FileServiceCreateBuffer("z.bin", 1, nullptr), kResultBadArgument);
  // A created buffer is shared with a load of its name.
  void* again = nullptr;
  EXPECT_EQ(LoadText("second.bin", &again), "ok");
  EXPECT_EQ(again, second);
}

TEST_F(FileServiceTest, NamesLeavingTheFoldersAreRefused) {
  // Lies one level above Data, so ..\secret.txt names a file that exists and the refusal cannot
  // come from a missing one. Maps\..\..\secret.txt reaches the same file by stepping into Maps,
  // back to Data and then out of it.
  root_.Write("secret.txt", "secret");
  Local("Maps/ok.map", "ok");
  const char* refused[] = {"..\\secret.txt", "Maps\\..\\..\\secret.txt", "../secret.txt", "/etc/passwd",
                           "\\secret.txt",   "C:\\secret.txt",         "c:secret.txt"};
  for (const char* name : refused) {
    testing::internal::CaptureStdout();
    void* data = reinterpret_cast<void*>(1);
    EXPECT_EQ(fs_->FileServiceLoad(name, kFileRead, &data, nullptr), kResultAccessDenied) << name;
    EXPECT_EQ(data, nullptr);
    void* buffer = nullptr;
    EXPECT_EQ(fs_->FileServiceCreateBuffer(name, 1, &buffer), kResultAccessDenied) << name;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.rfind("ERROR: ", 0), 0u) << out;
  }
  // A current folder that climbs out is refused the same way.
  fs_->FileServicePushFolder("..", 0);
  testing::internal::CaptureStdout();
  EXPECT_EQ(LoadText("secret.txt"), "<" + std::to_string(kResultAccessDenied) + ">");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ERROR: "), std::string::npos);
  // Without this pop the next names would be joined with the climbing folder and refused as well.
  fs_->FileServicePopFolder();
  // Dots inside names are fine.
  Local("a..b.txt", "dots");
  // Only a whole part made of two dots climbs; a..b is an ordinary name, and a part that is a
  // single dot stays in the same folder.
  EXPECT_EQ(LoadText("a..b.txt"), "dots");
  EXPECT_EQ(LoadText("Maps\\.\\ok.map"), "ok");
}

TEST_F(FileServiceTest, ReferenceCountingOfTheService) {
  void* out = nullptr;
  EXPECT_EQ(fs_->QueryInterface(kUnknownId, &out), kResultBadArgument);
  EXPECT_EQ(out, nullptr);
  // The count is 1 from creation, 2 here, 3 after AddRef, and back to 1 after the two releases, so
  // that the fixture's own Release can reach 0.
  ASSERT_EQ(fs_->QueryInterface(kFileServiceId, &out), kResultOk);
  EXPECT_EQ(out, fs_);
  EXPECT_EQ(fs_->AddRef(), 3u);
  EXPECT_EQ(fs_->Release(), 2u);
  EXPECT_EQ(fs_->Release(), 1u);
  // Destruction releases blocks whose owners never freed them (checked by the
  // sanitizer build).
  Local("kept.txt", "kept");
  // Neither block is freed: one is loaded and one created, so both kinds are left to the last
  // Release in TearDown.
  LoadText("kept.txt");
  void* buffer = nullptr;
  fs_->FileServiceCreateBuffer("made.bin", 16, &buffer);
}

}  // namespace
