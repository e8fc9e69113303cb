#include "shell/window_state.h"

#include <algorithm>

#include "platform/env.h"
#include "platform/files.h"
#include "core/json.h"

namespace tarvenix {

std::filesystem::path window_state_file(const std::string& identifier) {
  return platform::user_state_home() / identifier / "window-state.json";
}

std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label) {
  auto text = platform::read_file(file);
  if (!text) return std::nullopt;
  Json all = Json::parse(*text, nullptr, false);
  if (!all.is_object() || !all.contains(label) || !all[label].is_object()) return std::nullopt;
  const Json& j = all[label];
  WindowState s;
  try {
    s.width = j.value("width", 0);
    s.height = j.value("height", 0);
    s.has_position = j.contains("x") && j.contains("y");
    s.x = j.value("x", 0);
    s.y = j.value("y", 0);
    s.prev_x = j.value("prev_x", s.x);
    s.prev_y = j.value("prev_y", s.y);
    s.maximized = j.value("maximized", false);
    s.visible = j.value("visible", true);
    s.decorated = j.value("decorated", false);
    s.fullscreen = j.value("fullscreen", false);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  if (s.width <= 0 || s.height <= 0) return std::nullopt;
  return s;
}

std::optional<std::string> save_window_state(const std::filesystem::path& file, const std::string& label,
                                             const WindowState& s) {
  Json all = Json::object();
  if (auto text = platform::read_file(file)) {
    Json old = Json::parse(*text, nullptr, false);
    if (old.is_object()) all = std::move(old);
  }
  Json j = {{"width", s.width},         {"height", s.height},   {"maximized", s.maximized},
            {"visible", s.visible},     {"decorated", s.decorated}, {"fullscreen", s.fullscreen}};
  if (s.has_position) {
    j["x"] = s.x;
    j["y"] = s.y;
    j["prev_x"] = s.prev_x;
    j["prev_y"] = s.prev_y;
  }
  all[label] = std::move(j);
  if (!platform::make_dirs(file.parent_path())) return "cannot create " + file.parent_path().string();
  return platform::write_file_atomically(file, all.dump(2) + "\n");
}

WindowState clamp_to_minimum(WindowState s, int min_width, int min_height) {
  s.width = std::max(s.width, min_width);
  s.height = std::max(s.height, min_height);
  return s;
}

}  // namespace tarvenix
