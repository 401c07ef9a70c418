// The headless runner: the game with scripted input, recording audio and no drawing.
#include "platform/headless/HeadlessRunner.h"

#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/StateDump.h"
#include "engine/StoreService.h"
#include "platform/CommandLine.h"
#include "platform/GameHost.h"
#include "platform/headless/InputScript.h"

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <system_error>

namespace headless {

using platform::ParseInteger;
using platform::ParseNumber;

namespace {

nlohmann::json AudioCallsJson(engine::World& world) {
  nlohmann::json calls = nlohmann::json::array();
  const auto* recorded = world.Service<engine::AudioManager>().Recorded();
  if (!recorded) return calls;
  for (const auto& c : *recorded) {
    nlohmann::json j;
    j["frame"] = c.frame;
    j["time"] = c.time;
    j["call"] = c.call;
    if (c.call == "play") {
      j["cue"] = c.cue;
      j["volume"] = c.volume;
      j["pitch"] = c.pitch;
      j["delay"] = c.delay;
    } else {
      j["bus"] = c.bus;
    }
    calls.push_back(j);
  }
  return calls;
}

nlohmann::json StoreJson(engine::IntStore& store) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [key, value] : store.Entries()) j[key] = value;
  return j;
}

}  // namespace

void PrintHeadlessHelp(std::ostream& out) {
  out << "usage: quarterturn --headless [options]\n"
         "  --scene NAME|PATH  start in this scene as a booted game would (default: build index 0)\n"
         "  --frames N         stop after N frames\n"
         "  --seconds S        stop after S seconds of run time (default 10)\n"
         "  --dt S             the fixed step in seconds (default 1/30)\n"
         "  --input FILE       apply this input script\n"
         "  --dump FILE        write the state dump here when the run ends (- for standard output)\n"
         "  --data-dir DIR     where the stores live (default: a fresh temporary folder)\n"
         "  --seed N           seed of every random source (default 1)\n"
         "  --screen WxH       the screen size the camera and the pointer use (default 1280x720)\n"
         "  --help, --version\n";
}

bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--help") {
      o.help = true;
    } else if (a == "--version") {
      o.version = true;
    } else if (a == "--headless") {
      // already chosen
    } else if (a == "--scene") {
      if (!value(o.scene)) return false;
      if (o.scene.empty()) {
        error = "--scene needs a scene name or file";
        return false;
      }
    } else if (a == "--frames") {
      long long n = 0;
      if (!value(v)) return false;
      if (!ParseInteger(v, n) || n < 0) {
        error = "--frames: not a frame count: " + v;
        return false;
      }
      o.frames = n;
    } else if (a == "--seconds") {
      double s = 0;
      if (!value(v)) return false;
      if (!ParseNumber(v, s) || s < 0) {
        error = "--seconds: not a duration: " + v;
        return false;
      }
      o.seconds = s;
    } else if (a == "--dt") {
      double s = 0;
      if (!value(v)) return false;
      if (!ParseNumber(v, s) || s <= 0 || s > 1) {
        error = "--dt: not a step in seconds (0 < dt <= 1): " + v;
        return false;
      }
      o.dt = s;
    } else if (a == "--input") {
      if (!value(o.inputFile)) return false;
    } else if (a == "--dump") {
      if (!value(o.dumpFile)) return false;
    } else if (a == "--data-dir") {
      if (!value(o.dataDir)) return false;
    } else if (a == "--seed") {
      long long n = 0;
      if (!value(v)) return false;
      if (!ParseInteger(v, n) || n < 0 || n > 0xffffffffLL) {
        error = "--seed: not a seed: " + v;
        return false;
      }
      o.seed = static_cast<std::uint32_t>(n);
    } else if (a == "--screen") {
      if (!value(v)) return false;
      if (!platform::ParseSize(v, o.screenWidth, o.screenHeight)) {
        error = "--screen: not a size WxH: " + v;
        return false;
      }
    } else {
      error = "unknown option " + a + " (see --help)";
      return false;
    }
  }
  return true;
}

long long FrameBudget(const RunOptions& o) {
  if (o.frames) return *o.frames;
  double seconds = o.seconds.value_or(10.0);
  return static_cast<long long>(std::ceil(seconds / o.dt - 1e-9));
}

int RunHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
  if (o.help) {
    PrintHeadlessHelp(out);
    return 0;
  }

  InputScript script;
  if (!o.inputFile.empty()) {
    InputScriptResult parsed = LoadInputScript(o.inputFile);
    if (!parsed.ok) {
      err << "quarterturn: " << parsed.error << "\n";
      return 2;
    }
    script = std::move(parsed.script);
  }

  platform::TempDir temp("quarterturn-run-");
  std::filesystem::path dataDir = o.dataDir;
  if (dataDir.empty()) {
    if (temp.Path().empty()) {
      err << "quarterturn: cannot create a temporary data folder\n";
      return 1;
    }
    dataDir = temp.Path();
  } else {
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    if (ec) {
      err << "quarterturn: " << dataDir.string() << ": cannot create the data folder: " << ec.message() << "\n";
      return 1;
    }
  }

  platform::HostConfig config;
  config.contentRoot = o.contentRoot;
  config.dataDir = dataDir;
  config.seed = o.seed;
  config.screenWidth = o.screenWidth;
  config.screenHeight = o.screenHeight;
  platform::GameHost host(config);
  engine::World& world = host.GetWorld();
  auto& app = world.Service<engine::Application>();
  auto& input = world.Service<engine::Input>();
  auto* scripted = input.Scripted();
  if (!scripted) scripted = static_cast<engine::ScriptedInputBackend*>(
                     &input.SetBackend(std::make_unique<engine::ScriptedInputBackend>()));

  std::string error;
  if (!host.LoadContent(error) || !host.Start(o.scene, error)) {
    err << "quarterturn: " << error << "\n";
    return 2;
  }

  InputScriptPlayer player(std::move(script),
                           {static_cast<float>(o.screenWidth), static_cast<float>(o.screenHeight)});
  NodeViewportResolver resolve = [&host](const std::string& path) -> std::optional<engine::Vec2> {
    engine::Vec2 v;
    if (!host.NodeViewportPoint(path, v)) return std::nullopt;
    return v;
  };

  const long long frames = FrameBudget(o);
  const float dt = static_cast<float>(o.dt);
  for (long long frame = 0; frame < frames; ++frame) {
    if (!player.Advance(static_cast<double>(frame) * o.dt, resolve, error)) {
      err << "quarterturn: " << error << "\n";
      return 2;
    }
    scripted->SetState(player.State());
    world.Step(dt);
    if (app.quitRequested) break;
  }
  world.SendApplicationQuit();

  if (!o.dumpFile.empty()) {
    auto& stores = world.Service<engine::StoreService>();
    engine::StateDumpParts parts;
    parts.application = [&] {
      return nlohmann::json{{"quitRequested", app.quitRequested},
                            {"sentToBackground", app.sentToBackground},
                            {"multiTouch", input.multiTouchEnabled}};
    };
    parts.prefs = [&] { return StoreJson(stores.Prefs()); };
    parts.settings = [&] { return StoreJson(stores.Settings()); };
    parts.audio = [&] { return AudioCallsJson(world); };
    if (!engine::WriteStateDump(engine::BuildStateDump(world, parts), o.dumpFile, error)) {
      err << "quarterturn: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace headless
