// The headless runner: the game with scripted input, recording audio and no drawing.
#include "platform/headless/HeadlessRunner.h"

#include "engine/Application.h"
#include "engine/Audio.h"
#include "engine/Input.h"
#include "engine/LevelList.h"
#include "engine/StateDump.h"
#include "engine/render/RenderSettings.h"
#include "engine/StoreService.h"
#include "platform/CommandLine.h"
#include "platform/GameHost.h"
#include "platform/headless/InputScript.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>
#include <system_error>

namespace headless {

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

// The level list in list order, with each level's flags as they stand at the end of the run.
nlohmann::json LevelListJson(engine::World& world) {
  engine::LevelList& list = world.Service<engine::LevelList>();
  nlohmann::json levels = nlohmann::json::array();
  for (const std::string& name : list.AllLevelNames()) {
    levels.push_back({{"name", name}, {"locked", list.IsLocked(name)}, {"completed", list.IsCompleted(name)}});
  }
  return levels;
}

}  // namespace

void PrintHeadlessHelp(std::ostream& out) { platform::PrintHelp(platform::Mode::Headless, out); }

bool ParseRunOptions(const std::vector<std::string>& args, RunOptions& o, std::string& error) {
  platform::ParsedOptions parsed;
  if (!platform::ParseOptions(args, platform::Mode::Headless, parsed, error)) return false;
  o.help = parsed.Has("--help");
  o.version = parsed.Has("--version");
  if (const auto* v = parsed.Get("--scene")) o.scene = v->text;
  if (const auto* v = parsed.Get("--frames")) o.frames = v->integer;
  if (const auto* v = parsed.Get("--seconds")) o.seconds = v->number;
  if (const auto* v = parsed.Get("--dt")) o.dt = v->number;
  if (const auto* v = parsed.Get("--input")) o.inputFile = v->text;
  if (const auto* v = parsed.Get("--dump")) o.dumpFile = v->text;
  if (const auto* v = parsed.Get("--data-dir")) o.dataDir = v->text;
  if (const auto* v = parsed.Get("--seed")) o.seed = static_cast<std::uint32_t>(v->integer);
  if (const auto* v = parsed.Get("--screen")) {
    o.screenWidth = v->width;
    o.screenHeight = v->height;
  }
  return platform::CheckRunLength(parsed, kDefaultSeconds, o.dt, error);
}

long long FrameBudget(const RunOptions& o) {
  if (o.frames) return std::min(*o.frames, platform::kMaxRunFrames);
  return platform::RunFramesFor(o.seconds.value_or(kDefaultSeconds), o.dt).value_or(platform::kMaxRunFrames);
}

int RunHeadless(const RunOptions& o, std::ostream& out, std::ostream& err) {
  if (o.help) {
    PrintHeadlessHelp(out);
    return 0;
  }

  std::string error;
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
  } else if (!platform::PrepareDataDir(dataDir, error)) {
    err << "quarterturn: " << error << "\n";
    return 2;
  }

  platform::HostConfig config;
  config.contentRoot = o.contentRoot;
  config.dataDir = dataDir;
  config.seed = o.seed;
  config.screenWidth = o.screenWidth;
  config.screenHeight = o.screenHeight;
  config.onSaveProblem = [&err](const std::string& line) { err << "quarterturn: " << line << "\n"; };
  platform::GameHost host(config);
  engine::World& world = host.GetWorld();
  auto& app = world.Service<engine::Application>();
  auto& input = world.Service<engine::Input>();
  auto* scripted = input.Scripted();
  if (!scripted) scripted = static_cast<engine::ScriptedInputBackend*>(
                     &input.SetBackend(std::make_unique<engine::ScriptedInputBackend>()));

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
  for (long long frame = 0; frame < frames && !platform::StopSignal(); ++frame) {
    if (!player.Advance(static_cast<double>(frame) * o.dt, resolve, error)) {
      err << "quarterturn: " << error << "\n";
      return 2;
    }
    scripted->SetState(player.State());
    world.Step(dt);
    if (app.quitRequested) break;
  }
  world.SendApplicationQuit();
  if (const int signal = platform::StopSignal()) {
    // Cut short: a dump would pass for the end of the run that was asked for.
    err << "quarterturn: stopped by " << platform::SignalName(signal) << " after " << world.GetTime().frameCount
        << " frames; no dump written\n";
    return platform::StopExitStatus(signal);
  }

  if (!o.dumpFile.empty()) {
    auto& stores = world.Service<engine::StoreService>();
    engine::StateDumpParts parts;
    parts.application = [&] {
      return nlohmann::json{{"quitRequested", app.quitRequested},
                            {"sentToBackground", app.sentToBackground},
                            {"multiTouch", input.multiTouchEnabled},
                            {"antiAliasingSamples", world.Service<engine::RenderSettings>().antiAliasingSamples}};
    };
    parts.prefs = [&] { return StoreJson(stores.Prefs()); };
    parts.settings = [&] { return StoreJson(stores.Settings()); };
    parts.audio = [&] { return AudioCallsJson(world); };
    nlohmann::ordered_json dump = engine::BuildStateDump(world, parts);
    dump["levels"] = LevelListJson(world);
    if (!engine::WriteStateDump(dump, o.dumpFile, error)) {
      err << "quarterturn: " << error << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace headless
