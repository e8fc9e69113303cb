#pragma once
// Window-state persistence: the size, position and flags of window "main",
// saved as JSON under the user's state folder and restored at the next start.
#include <filesystem>
#include <optional>
#include <string>

namespace tarvenix {

struct WindowState {
  int width = 0, height = 0;
  bool has_position = false;
  int x = 0, y = 0;
  int prev_x = 0, prev_y = 0;  // position before the window was maximized
  bool maximized = false;
  bool visible = true;
  bool decorated = false;
  bool fullscreen = false;
};

// "window-state.json" in the program's state folder.
std::filesystem::path window_state_file(const std::string& identifier);

// The state saved for a window label, or nothing (missing or unreadable file).
std::optional<WindowState> load_window_state(const std::filesystem::path& file, const std::string& label);

// Saves one window's state, keeping other labels' entries. Returns the error text, or nothing.
std::optional<std::string> save_window_state(const std::filesystem::path& file, const std::string& label,
                                             const WindowState& state);

// Clamps a restored size to the window's minimum.
WindowState clamp_to_minimum(WindowState state, int min_width, int min_height);

}  // namespace tarvenix
