#include "tests/support/screen_module_fixture.h"

#include "common/math/view_camera.h"
#include "game/core/screen/app_state.h"
#include "game/core/console/console.h"
#include "game/core/data/db_schema.h"
#include "game/core/data/file_service.h"
#include "game/core/screen/screen_binding.h"
#include "platform/glide/glide.h"
#include "tests/support/program/console_capture.h"
#include "tests/support/program/screenshot_pixels.h"

namespace testsupport {
namespace {

const std::string kGameData = std::string(TARVEX_TEST_GAME_DIR) + "/Data";

// Run at both ends of a test, so controls or recordings set by one test do not reach the next.
void ResetGlideStandIn() {
  plat::Glide::SetTestControls(plat::Glide::TestControls{});
  plat::Glide::SetRecording(false);
  plat::Glide::ClearRecording();
}

}  // namespace

void ScreenModuleTest::SetUp() {
  TempHomeTest::SetUp();
  ResetGlideStandIn();
  // Has to exist before the file service adds it below, because that call passes kFolderMustExist.
  std::filesystem::create_directories(HomeData());
  g_fileService = CreateFileService();
  ASSERT_NE(g_fileService, nullptr);
  ASSERT_EQ(g_fileService->FileServiceAddFolder(kGameData.c_str(), nullptr, kFolderMustExist, nullptr), kResultOk);
  ASSERT_EQ(g_fileService->FileServiceAddFolder(HomeData().string().c_str(), nullptr, kFolderMustExist, nullptr),
            kResultOk);
  g_worldSettings = WorldSettings{};
  g_quitFlag = 0;
  CaptureConsole();
}

void ScreenModuleTest::TearDown() {
  g_consoleView = nullptr;
  StopScreenModule();
  StopCapturingConsole();
  ResetGlideStandIn();
  // A failed ASSERT in SetUp still leads here, possibly before the service was created, hence the
  // null check.
  if (g_fileService) g_fileService->Release();
  g_fileService = nullptr;
  TempHomeTest::TearDown();
}

View* ScreenModuleTest::MakeCameraView(Vec3 eye, Vec3 target) {
  View* view = g_screenApi.ViewCreate(0, 0, 640, 480, 10);
  ViewCamera* cam = g_screenApi.ViewGetMVView(view);
  cam->frame.matrix = kMat34Identity;
  cam->frame.matrix.SetTranslation(eye);
  // The call receives only the target, so the eye must already be in the matrix. The inverse is
  // derived last, from the finished matrix; changing the matrix later means computing it again.
  MatrixLookAt(&cam->frame.matrix, target, {0, 1, 0});
  MatrixInvertRigid(&cam->frame.inverse, cam->frame.matrix);
  return view;
}

std::vector<std::uint32_t> ScreenModuleTest::Shot(const std::string& name) {
  const std::string path = "ScreenShots\\" + name + ".bmp";
  // The module gets a path relative to its data folder: "sky" is saved as ScreenShots\sky.bmp and
  // read back from HomeData()/ScreenShots/sky.bmp. EXPECT is used because ASSERT cannot return
  // from a function with a value.
  EXPECT_EQ(g_screenApi.ScreenShot(path.c_str()), kResultOk);
  return ReadScreenshot(HomeData() / "ScreenShots" / (name + ".bmp"), name);
}

std::vector<std::uint32_t> ScreenModuleTest::DrawnShot(const std::string& name, const std::string& keepFolder) {
  EXPECT_EQ(g_screenApi.ScreenUpdate(), kResultOk);
  std::vector<std::uint32_t> px = Shot(name);
  // A failed copy, such as into a missing keepFolder, does not fail the test; the pixels are
  // already read.
  std::error_code ignored;
  std::filesystem::copy_file(HomeData() / "ScreenShots" / (name + ".bmp"),
                             std::filesystem::path(keepFolder) / (name + ".bmp"),
                             std::filesystem::copy_options::overwrite_existing, ignored);
  return px;
}

}  // namespace testsupport
