// The one shape of the log line for a throwing call into game code.
#include "engine/GuardedCall.h"

#include "engine/World.h"

namespace engine {

std::string DescribeThrow(std::string_view type, std::string_view call, std::exception_ptr error) {
  std::string line;
  line.append(type).append(".").append(call).append(" threw");
  if (!error) return line;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    line.append(": ").append(e.what());
  } catch (...) {
  }
  return line;
}

void LogThrown(World& world, std::string_view type, std::string_view call, std::exception_ptr error) {
  try {
    world.Log(DescribeThrow(type, call, std::move(error)));
  } catch (...) {
    // Out of memory while logging: the call is lost either way.
  }
}

}  // namespace engine
