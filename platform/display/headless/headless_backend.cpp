// The in-memory display: a 1920 x 1080 screen where every window's screen
// surface, owned by windowing, is exactly what the screen shows. Nothing to
// present and no thread of its own; tests read the surfaces back. It keeps the
// pace of a 60 Hz display, so that painting behaves as on a real screen.
// Windows move as windowing places them: a window's place on this screen is
// windowing's own record of it, so moving needs nothing more here.
#include "display/display.h"

namespace plat::display {
namespace {

class HeadlessBackend final : public Backend {
  public:
    SIZE ScreenSize() override { return SIZE{1920, 1080}; }
    bool CreateNative(const NativeWindowDesc&) override { return true; }
    void DestroyNative(HWND) override {}
    void ShowNative(HWND, bool) override {}
    void SetTitle(HWND, const std::string&) override {}
    void Present(HWND, const std::uint32_t*, int, const RECT&) override {}
    std::uint32_t FrameIntervalUs() override { return kDefaultFrameIntervalUs; }
    bool Flush(DWORD) override { return true; }
    bool ShowMessageBox(const char*, const char*) override { return false; }
    bool IsHeadless() const override { return true; }
    bool CanMove() const override { return true; }
    void MoveNative(HWND, int, int) override {}
};

}  // namespace

std::unique_ptr<Backend> CreateHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace plat::display
