// The desktop front end: options, the window's loop, audio set-up and offscreen screenshots.
#include "platform/desktop/DesktopApp.h"

#include "engine/Application.h"
#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/Stores.h"
#include "engine/render/RenderSettings.h"
#include "flow/PrefsConfig.h"
#include "platform/CommandLine.h"
#include "platform/FrameRateLabelSwitch.h"
#include "platform/GameHost.h"
#include "platform/desktop/FramePacer.h"
#include "platform/desktop/GlApi.h"
#include "platform/desktop/OpenAlAudioBackend.h"
#include "platform/desktop/SdlInput.h"
#include "platform/headless/InputScript.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <optional>
#include <random>

namespace desktop {

namespace {

using Clock = std::chrono::steady_clock;

// Keeps both buses muted whatever the game asks (--mute).
class MutedAudioBackend final : public engine::AudioBackend {
 public:
  explicit MutedAudioBackend(std::unique_ptr<engine::AudioBackend> inner) : inner_(std::move(inner)) {
    inner_->SetMuted(engine::AudioManager::kSfxBus, true);
    inner_->SetMuted(engine::AudioManager::kMusicBus, true);
  }
  void Play(const std::string& cue, float volume, float pitch, float delay) override {
    inner_->Play(cue, volume, pitch, delay);
  }
  void SetMuted(const std::string& bus, bool) override { inner_->SetMuted(bus, true); }

 private:
  std::unique_ptr<engine::AudioBackend> inner_;
};

// Installs the OpenAL backend before the first scene; nullptr when the content has no sounds.
OpenAlAudioBackend* InstallAudio(engine::World& world, const std::filesystem::path& content, bool mute,
                                 std::ostream& err) {
  auto backend = std::make_unique<OpenAlAudioBackend>(
      content / "sounds", [&err](const std::string& line) { err << "quarterturn: " << line << "\n"; });
  OpenAlAudioBackend* raw = backend.get();
  auto& audio = world.Service<engine::AudioManager>();
  if (mute) {
    audio.SetBackend(std::make_unique<MutedAudioBackend>(std::move(backend)));
    audio.MuteBus(engine::AudioManager::kSfxBus);
    audio.MuteMusic();
  } else {
    audio.SetBackend(std::move(backend));
  }
  raw->StartMusic();
  return raw;
}

int DisplayRate(SDL_Window* window) {
  SDL_DisplayMode mode;
  const int display = SDL_GetWindowDisplayIndex(window);
  if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) return mode.refresh_rate;
  return 60;
}

bool IsOffscreenDriver() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver && std::string(driver) == "offscreen";
}

bool EnvSet(const char* name) {
  const char* v = std::getenv(name);
  return v && *v;
}

// SDL's drivers that show nothing. SDL falls back to them when no display answers; only a user
// who asks for one by name (SDL_VIDEODRIVER) gets a window nobody can see.
bool IsUnseenDriver(const char* driver) {
  return driver && (std::string(driver) == "offscreen" || std::string(driver) == "dummy");
}

// "DISPLAY=:1", "WAYLAND_DISPLAY=wayland-0", or both, as the environment has them.
std::string DisplayVariables() {
  std::string text;
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    if (!EnvSet(name)) continue;
    if (!text.empty()) text += " or ";
    text += std::string(name) + "=" + std::getenv(name);
  }
  return text;
}

int RunWindowed(const DesktopOptions& o, const std::filesystem::path& content, std::ostream& out, std::ostream& err) {
  if (NoDisplay()) {
    err << "quarterturn: no display: neither DISPLAY nor WAYLAND_DISPLAY is set.\n"
           "  Start it from a desktop session, under Xvfb (see docs/desktop.md), or use\n"
           "  --screenshot FILE (draws offscreen) or --headless (no drawing).\n";
    return 1;
  }
  // SIGINT and SIGTERM are the front end's (platform::StopSignal), not SDL's quit events.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    err << "quarterturn: cannot start SDL video: " << SDL_GetError() << "\n";
    return 1;
  }
  struct SdlQuit {
    ~SdlQuit() { SDL_Quit(); }
  } sdlQuit;
  if (const char* driver = SDL_GetCurrentVideoDriver(); IsUnseenDriver(driver) && !EnvSet("SDL_VIDEODRIVER")) {
    err << "quarterturn: cannot open a window: no display answers at " << DisplayVariables()
        << " (SDL fell back to its \"" << driver << "\" driver, which shows nothing).\n"
           "  Check the variable, set SDL_VIDEODRIVER=offscreen to run unseen on purpose, or use\n"
           "  --screenshot FILE (draws offscreen) or --headless (no drawing).\n";
    return 1;
  }

  WindowOptions wo;
  wo.width = o.width;
  wo.height = o.height;
  wo.fullscreen = o.fullscreen;
  std::string error;
  std::unique_ptr<GlWindow> window = GlWindow::Create(wo, error);
  if (!window) {
    err << "quarterturn: " << error << "\n";
    return 1;
  }
  const bool offscreen = IsOffscreenDriver();
  const bool vsync = window->HasVsync() && !offscreen;
  GlRenderer renderer(window->IsEs(), [&err](const std::string& line) { err << "quarterturn: " << line << "\n"; });
  if (!renderer.Init(error)) {
    err << "quarterturn: " << error << "\n";
    return 1;
  }
  if (o.verbose) {
    err << "quarterturn: " << SDL_GetCurrentVideoDriver() << " video, " << window->Description()
        << (vsync ? ", vsync" : "") << "\n";
  }

  std::string dirError;
  const std::filesystem::path dataDir = engine::ResolveDataDir(o.dataDir, engine::ProcessEnv, &dirError);
  if (!dirError.empty()) err << "quarterturn: " << dirError << "\n";
  if (o.verbose) err << "quarterturn: saves in " << dataDir.string() << "\n";

  int pw = 0, ph = 0, ww = 0, wh = 0;
  window->DrawableSize(pw, ph);
  window->WindowSize(ww, wh);
  platform::HostConfig config;
  config.contentRoot = content;
  config.dataDir = dataDir;
  config.seed = o.seed ? *o.seed : std::random_device{}();
  config.screenWidth = pw;
  config.screenHeight = ph;
  config.onSaveProblem = [&err](const std::string& line) { err << "quarterturn: " << line << "\n"; };
  platform::GameHost host(config);
  engine::World& world = host.GetWorld();
  platform::FrameRateLabelSwitch frameRateLabel(o.verbose);
  world.Service<engine::AssetCatalog>().SetContentRoot(content.string());
  world.Service<engine::RenderSettings>().graphicsDeviceName = window->RendererName();
  if (o.verbose) world.onLog = [&err](const std::string& line) { err << "game: " << line << "\n"; };

  // Input: the window's mouse, touches and keys, or an input script played on the real clock.
  std::optional<headless::InputScriptPlayer> player;
  if (!o.inputFile.empty()) {
    headless::InputScriptResult parsed = headless::LoadInputScript(o.inputFile);
    if (!parsed.ok) {
      err << "quarterturn: " << parsed.error << "\n";
      return 2;
    }
    player.emplace(std::move(parsed.script), engine::Vec2(static_cast<float>(pw), static_cast<float>(ph)));
  }
  SdlInputBackend events;  // window events are read either way
  SdlInputBackend* sdlInput = &events;
  auto& input = world.Service<engine::Input>();
  engine::ScriptedInputBackend* scripted = nullptr;
  if (player) {
    scripted = static_cast<engine::ScriptedInputBackend*>(
        &input.SetBackend(std::make_unique<engine::ScriptedInputBackend>()));
  } else {
    sdlInput = static_cast<SdlInputBackend*>(&input.SetBackend(std::make_unique<SdlInputBackend>()));
  }
  sdlInput->SetWindowSize(ww, wh, pw, ph);
  const headless::NodeViewportResolver resolve = [&host](const std::string& path) -> std::optional<engine::Vec2> {
    engine::Vec2 v;
    if (!host.NodeViewportPoint(path, v)) return std::nullopt;
    return v;
  };
  OpenAlAudioBackend* audio = InstallAudio(world, content, o.mute, err);

  auto& app = world.Service<engine::Application>();
  app.onSendToBackground = [&window] { window->Minimize(); };

  if (!host.LoadContent(error) || !host.Start(o.level, error)) {
    err << "quarterturn: " << error << "\n";
    return 2;
  }
  world.SendApplicationPause(false);
  // A frame that would show what is on screen already is neither drawn nor swapped: an idle
  // level costs next to nothing. Window changes and measuring runs always draw.
  bool redraw = true, drawn = false;
  world.onRender = [&](engine::World& w) {
    drawn = renderer.RenderIfChanged(w, pw, ph, 0, redraw || o.noFrameCap);
    redraw = false;
  };

  FramePacer pacer;
  const int displayRate = DisplayRate(window->Sdl());
  bool running = true;
  bool minimized = false;
  auto handle = [&](const SDL_Event& e) {
    if (sdlInput->HandleEvent(e)) return;
    if (e.type == SDL_QUIT) {
      app.Quit();
      running = false;
    } else if (e.type == SDL_WINDOWEVENT && e.window.windowID == window->WindowId()) {
      switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED: redraw = true; break;
        case SDL_WINDOWEVENT_FOCUS_GAINED: world.SendApplicationFocus(true); break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          sdlInput->ReleaseAll();
          world.SendApplicationFocus(false);
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          if (!minimized) {
            minimized = true;
            world.SendApplicationPause(true);
          }
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
        case SDL_WINDOWEVENT_SHOWN:
          redraw = true;
          if (minimized) {
            minimized = false;
            world.SendApplicationPause(false);
          }
          break;
        default: break;
      }
    }
  };

  const Clock::time_point start = Clock::now();
  Clock::time_point last = start, report = start;
  long long frames = 0, framesSinceReport = 0, drawnFrames = 0;
  while (running) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (platform::StopSignal()) {
      app.Quit();
      running = false;
    }
    if (!running) break;
    if (minimized) {
      // Nothing to show: sleep in the event queue until the window comes back.
      if (SDL_WaitEventTimeout(&e, 500)) handle(e);
      last = Clock::now();
      continue;
    }
    window->DrawableSize(pw, ph);
    window->WindowSize(ww, wh);
    if (pw != host.Config().screenWidth || ph != host.Config().screenHeight) host.SetScreenSize(pw, ph);
    sdlInput->SetWindowSize(ww, wh, pw, ph);

    const Clock::time_point now = Clock::now();
    const float dt = std::chrono::duration<float>(now - last).count();
    last = now;
    if (player) {
      if (!player->Advance(std::chrono::duration<double>(now - start).count(), resolve, error)) {
        err << "quarterturn: " << error << "\n";
        return 2;
      }
      scripted->SetState(player->State());
    }
    world.Step(dt);
    frameRateLabel.Apply(world);
    audio->Update(world.GetTime().deltaTime);
    if (drawn) {
      window->Swap();
      // An offscreen surface never shows its image, so nothing would wait for the drawing to
      // end (and a software driver may drop unfinished frames): finish it, as a display would.
      if (offscreen) gl.Finish();
      ++drawnFrames;
    }
    ++frames;
    ++framesSinceReport;
    if (app.quitRequested) running = false;

    const Clock::time_point after = Clock::now();
    if (o.seconds && std::chrono::duration<double>(after - start).count() >= *o.seconds) running = false;
    if (o.verbose && after - report >= std::chrono::seconds(5)) {
      const double s = std::chrono::duration<double>(after - report).count();
      const RenderStats& st = renderer.Stats();
      err << "quarterturn: " << static_cast<int>(std::lround(framesSinceReport / s)) << " fps at " << pw << "x" << ph
          << " (target " << world.GetTime().targetFrameRate << ", " << st.drawCalls << " draws, quality "
          << world.GetTime().qualityLevel << ")\n";
      report = after;
      framesSinceReport = 0;
    }
    if (running) pacer.Wait(FramePacer::PacingRate(world.GetTime().targetFrameRate, vsync, displayRate, o.noFrameCap));
  }
  world.onRender = nullptr;
  world.SendApplicationQuit();
  if (o.verbose) {
    const double s = std::chrono::duration<double>(Clock::now() - start).count();
    err << "quarterturn: " << frames << " frames in " << s << " s (" << (s > 0 ? frames / s : 0.0) << " fps), "
        << drawnFrames << " drawn\n";
  }
  (void)out;
  if (const int signal = platform::StopSignal()) {
    err << "quarterturn: stopped by " << platform::SignalName(signal) << "\n";
    return platform::StopExitStatus(signal);
  }
  return 0;
}

int RunScreenshotToFile(const DesktopOptions& o, const std::filesystem::path& content, std::ostream& out,
                        std::ostream& err) {
  ScreenshotRequest r;
  r.contentRoot = content;
  r.level = o.level;
  r.inputFile = o.inputFile;
  if (o.seconds) r.seconds = *o.seconds;
  r.width = o.width;
  r.height = o.height;
  r.dataDir = o.dataDir;
  r.seed = o.seed.value_or(1);
  r.verbose = o.verbose;
  ImageRgba image;
  std::string error;
  const int status = CaptureScreenshot(r, image, error, err);
  if (status != 0) {
    err << "quarterturn: " << error << "\n";
    return status;
  }
  if (!WritePngFile(o.screenshot, image, error)) {
    err << "quarterturn: " << error << "\n";
    return 1;
  }
  if (o.verbose) out << "quarterturn: wrote " << o.screenshot << " (" << image.width << "x" << image.height << ")\n";
  return 0;
}

}  // namespace

bool NoDisplay() { return !EnvSet("DISPLAY") && !EnvSet("WAYLAND_DISPLAY") && !EnvSet("SDL_VIDEODRIVER"); }

void PrintDesktopHelp(std::ostream& out) { platform::PrintHelp(platform::Mode::Window, out); }

bool ParseDesktopOptions(const std::vector<std::string>& args, DesktopOptions& o, std::string& error) {
  const platform::Mode mode = platform::ModeOf(args) == platform::Mode::Screenshot ? platform::Mode::Screenshot
                                                                                    : platform::Mode::Window;
  platform::ParsedOptions parsed;
  if (!platform::ParseOptions(args, mode, parsed, error)) return false;
  o.help = parsed.Has("--help");
  o.version = parsed.Has("--version");
  o.fullscreen = parsed.LastOf("--fullscreen", "--windowed") == "--fullscreen";
  o.mute = parsed.Has("--mute");
  o.verbose = parsed.Has("--verbose");
  o.noFrameCap = parsed.Has("--no-frame-cap");
  if (const auto* v = parsed.Get("--geometry")) {
    o.width = v->width;
    o.height = v->height;
  }
  if (const auto* v = parsed.Get("--level")) o.level = v->text;
  if (const auto* v = parsed.Get("--data-dir")) o.dataDir = v->text;
  if (const auto* v = parsed.Get("--screenshot")) o.screenshot = v->text;
  if (const auto* v = parsed.Get("--input")) o.inputFile = v->text;
  if (const auto* v = parsed.Get("--seconds")) o.seconds = v->number;
  if (const auto* v = parsed.Get("--seed")) o.seed = static_cast<std::uint32_t>(v->integer);
  if (mode == platform::Mode::Screenshot) {
    const ScreenshotRequest defaults;
    return platform::CheckRunLength(parsed, defaults.seconds, defaults.dt, error);
  }
  return true;
}

int RunDesktop(const DesktopOptions& o, const std::filesystem::path& contentRoot, std::ostream& out,
               std::ostream& err) {
  if (o.help) {
    PrintDesktopHelp(out);
    return 0;
  }
  // A data folder that cannot be one is a bad argument in every mode, found before any work.
  std::string error;
  if (!o.dataDir.empty() && !platform::PrepareDataDir(o.dataDir, error)) {
    err << "quarterturn: " << error << "\n";
    return 2;
  }
  if (!o.screenshot.empty()) return RunScreenshotToFile(o, contentRoot, out, err);
  return RunWindowed(o, contentRoot, out, err);
}

// --- offscreen drawing ---

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::Create(int width, int height, std::string& error,
                                                             GlRenderer::LogFn log) {
  std::unique_ptr<OffscreenRenderer> r(new OffscreenRenderer());
  r->width_ = width;
  r->height_ = height;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) {
    // No window is shown, so there is no need for a display: draw with EGL offscreen unless
    // the caller chose a driver.
    const char* forced = std::getenv("SDL_VIDEODRIVER");
    if (!forced || !*forced) SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    // SIGINT and SIGTERM are the front end's (platform::StopSignal): SDL would turn them into
    // quit events that an offscreen run never reads.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start SDL video: ") + SDL_GetError();
      return nullptr;
    }
    r->ownsVideo_ = true;
  }
  WindowOptions wo;
  wo.width = width;
  wo.height = height;
  wo.hidden = true;
  wo.resizable = false;
  wo.vsync = false;
  r->window_ = GlWindow::Create(wo, error);
  if (!r->window_) return nullptr;
  if (!log) log = [](const std::string& line) { SDL_LogInfo(SDL_LOG_CATEGORY_APPLICATION, "%s", line.c_str()); };
  r->renderer_ = std::make_unique<GlRenderer>(r->window_->IsEs(), std::move(log));
  if (!r->renderer_->Init(error)) return nullptr;
  r->renderer_->SetCutsForSoftware(false);  // one frame at a time: full quality
  r->target_ = std::make_unique<OffscreenTarget>();
  if (!r->target_->Create(width, height)) {
    error = "cannot make an offscreen framebuffer of " + std::to_string(width) + "x" + std::to_string(height);
    return nullptr;
  }
  return r;
}

OffscreenRenderer::~OffscreenRenderer() {
  target_.reset();
  renderer_.reset();
  window_.reset();
  if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

ImageRgba OffscreenRenderer::Render(engine::World& world) {
  renderer_->Render(world, width_, height_, target_->Fbo());
  return ReadFramebufferPixels(target_->Fbo(), width_, height_);
}

int CaptureScreenshot(const ScreenshotRequest& r, ImageRgba& image, std::string& error, std::ostream& log) {
  const std::optional<long long> runFrames = platform::RunFramesFor(r.seconds, r.dt);
  if (!runFrames) {
    error = "--seconds: too long a run: more than " + std::to_string(platform::kMaxRunFrames) + " frames";
    return 2;
  }
  const long long frames = *runFrames;
  headless::InputScript script;
  if (!r.inputFile.empty()) {
    headless::InputScriptResult parsed = headless::LoadInputScript(r.inputFile);
    if (!parsed.ok) {
      error = parsed.error;
      return 2;
    }
    script = std::move(parsed.script);
  }
  std::unique_ptr<OffscreenRenderer> renderer = OffscreenRenderer::Create(
      r.width, r.height, error, [&log](const std::string& line) { log << "quarterturn: " << line << "\n"; });
  if (!renderer) return 1;
  if (r.verbose) log << "quarterturn: offscreen " << renderer->Description() << "\n";

  platform::TempDir temp("quarterturn-shot-");
  std::filesystem::path dataDir = r.dataDir;
  if (dataDir.empty()) {
    if (temp.Path().empty()) {
      error = "cannot create a temporary data folder";
      return 1;
    }
    dataDir = temp.Path();
    // A fresh folder has no measured frame rates, which the battery saver takes for a slow
    // device; pictures show the game as a device that passed the measurement does. A given
    // --data-dir keeps its stored state.
    engine::SettingsStore(dataDir).SetInt(PrefsConfig::BATTERY_SAVE_STATE, 0);
  } else if (!platform::PrepareDataDir(dataDir, error)) {
    return 2;
  }

  platform::HostConfig config;
  config.contentRoot = r.contentRoot;
  config.dataDir = dataDir;
  config.seed = r.seed;
  config.screenWidth = r.width;
  config.screenHeight = r.height;
  config.onSaveProblem = [&log](const std::string& line) { log << "quarterturn: " << line << "\n"; };
  platform::GameHost host(config);
  engine::World& world = host.GetWorld();
  platform::FrameRateLabelSwitch frameRateLabel(r.verbose);
  world.Service<engine::AssetCatalog>().SetContentRoot(r.contentRoot.string());
  world.Service<engine::RenderSettings>().graphicsDeviceName = renderer->RendererName();
  if (r.verbose) world.onLog = [&log](const std::string& line) { log << "game: " << line << "\n"; };
  auto& input = world.Service<engine::Input>();
  auto* scripted = input.Scripted();
  if (!scripted) {
    scripted = static_cast<engine::ScriptedInputBackend*>(
        &input.SetBackend(std::make_unique<engine::ScriptedInputBackend>()));
  }
  if (!host.LoadContent(error) || !host.Start(r.level, error)) return 2;

  headless::InputScriptPlayer player(std::move(script),
                                     {static_cast<float>(r.width), static_cast<float>(r.height)});
  headless::NodeViewportResolver resolve = [&host](const std::string& path) -> std::optional<engine::Vec2> {
    engine::Vec2 v;
    if (!host.NodeViewportPoint(path, v)) return std::nullopt;
    return v;
  };
  bool captured = false;
  auto& app = world.Service<engine::Application>();
  for (long long frame = 0; frame < frames; ++frame) {
    if (const int signal = platform::StopSignal()) {
      world.onRender = nullptr;
      world.SendApplicationQuit();
      error = "stopped by " + platform::SignalName(signal) + "; no screenshot written";
      return platform::StopExitStatus(signal);
    }
    if (!player.Advance(static_cast<double>(frame) * r.dt, resolve, error)) return 2;
    scripted->SetState(player.State());
    const bool last = frame + 1 == frames;
    if (last) {
      // Drawn inside the frame, where rendering belongs (before end-of-frame routines).
      world.onRender = [&](engine::World& w) {
        image = renderer->Render(w);
        captured = true;
      };
    }
    world.Step(static_cast<float>(r.dt));
    frameRateLabel.Apply(world);
    if (app.quitRequested) break;
  }
  world.onRender = nullptr;
  if (!captured) image = renderer->Render(world);
  world.SendApplicationQuit();
  return 0;
}

}  // namespace desktop
