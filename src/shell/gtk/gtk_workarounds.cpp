// Where the engine, as built against here (WebKitGTK 2.50.6 on GTK 3.24.38,
// Debian 12), does not do what the window needs. Each piece says what it works
// around and what to check before it can go.
#include <EGL/egl.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/env.h"
#include "shell/gtk/gtk_window.h"

namespace tarvenix::gtk_window {

// GTK 3.24 and WebKitGTK 2.50 load the graphics driver into the window's own
// process although, with hardware acceleration NEVER, nothing there is drawn
// with it: GDK asks GLX for its visuals when it opens the display, and the
// engine opens an EGL display when it makes its web process. The driver (Mesa,
// with LLVM: its software renderer, or the same file for Intel and AMD cards)
// is about 50 MB resident. GDK is told not to use GL, and this process's EGL
// loader (libglvnd) reads an empty list of drivers before anyone asks it; both
// variables are removed again before the engine starts its processes, as the
// web process still needs a display (it aborts without one). A driver chosen
// by these variables is kept, and a Wayland session, not tried, is left as it
// is. Check on a GTK or WebKitGTK upgrade: the host's figure in
// scripts/window-bench and the window tests' screens; it goes with GTK 4.
void init_toolkit_without_graphics_driver() {
  const bool x11 = !platform::env_nonempty("WAYLAND_DISPLAY");
  const bool gl_chosen = platform::env_nonempty("GDK_GL").has_value();
  const bool egl_chosen =
      platform::env_nonempty("__EGL_VENDOR_LIBRARY_FILENAMES") || platform::env_nonempty("__EGL_VENDOR_LIBRARY_DIRS");
  if (x11 && !egl_chosen) {
    setenv("__EGL_VENDOR_LIBRARY_FILENAMES", "/dev/null", 1);
    // The loader reads its list of drivers once, on the first call.
    eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    unsetenv("__EGL_VENDOR_LIBRARY_FILENAMES");
  }
  if (x11 && !gl_chosen) setenv("GDK_GL", "disable", 1);
  gtk_init(nullptr, nullptr);
  if (x11 && !gl_chosen) unsetenv("GDK_GL");
}

// GTK 3.24 opens a menu bar on F10 even in a window without one, so the key
// never reaches the page's own shortcuts. GTK 4 has no such setting: this
// goes with the move to GTK 4.
void keep_f10_for_the_page() { g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", nullptr, nullptr); }

// WebKitGTK 2.50 ignores CSS @page sizes: the paper, orientation and margins the
// page asked for are set on the print operation itself. Without a size the
// printer's default page stands. It can go once an engine that honours @page
// prints scripts/print-smoke-test's pages at their size without it.
GtkPageSetup* page_setup_for(const Json& request) {
  GtkPageSetup* setup = gtk_page_setup_new();
  auto number = [&](const Json& j, const char* key) -> std::optional<double> {
    if (!j.is_object() || !j.contains(key) || !j[key].is_number()) return std::nullopt;
    return j[key].get<double>();
  };
  auto width = number(request, "width_mm");
  auto height = number(request, "height_mm");
  if (width && height && *width > 0 && *height > 0) {
    GtkPaperSize* paper = gtk_paper_size_new_custom("tarvenix-page", "Page", *width, *height, GTK_UNIT_MM);
    gtk_page_setup_set_paper_size(setup, paper);
    gtk_paper_size_free(paper);
    // The custom paper already carries the sides in the order asked for.
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_PORTRAIT);
  } else if (request.value("landscape", false)) {
    gtk_page_setup_set_orientation(setup, GTK_PAGE_ORIENTATION_LANDSCAPE);
  }
  const Json margins = request.contains("margins_mm") ? request["margins_mm"] : Json::object();
  auto margin = [&](const char* side) { return number(margins, side).value_or(0.0); };
  gtk_page_setup_set_top_margin(setup, margin("top"), GTK_UNIT_MM);
  gtk_page_setup_set_right_margin(setup, margin("right"), GTK_UNIT_MM);
  gtk_page_setup_set_bottom_margin(setup, margin("bottom"), GTK_UNIT_MM);
  gtk_page_setup_set_left_margin(setup, margin("left"), GTK_UNIT_MM);
  return setup;
}

// On WebKitGTK 2.50 a second print operation started while the engine still
// prints the first has taken the web process down with it, so there is one
// print at a time and a second one is refused with its reason. Try thirty
// quick prints under a newer engine (scripts/counter-smoke-test) before
// letting two overlap.
bool print_already_running(Shell* shell) {
  if (!shell->print_running) return false;
  print_failed(shell, "Another print is still running.");
  return true;
}

// GTK 3.24: without a system frame the window is exactly its content; the
// client-side decoration's shadow and resize margins would add to its size (1034 x 778 for
// 1024 x 768, past the bottom of a 768-pixel-high screen). The window is then
// resized by the window manager's keys and maximising, not by shadow edges.
// It can go when the toolkit stops adding the margins to a frameless window
// (check on a GTK upgrade: xdotool getwindowgeometry must give 1024 x 768).
void drop_decoration_margins(GtkWidget* window) {
  gtk_style_context_add_class(gtk_widget_get_style_context(window), "tarvenix-main");
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(
      css, "window.tarvenix-main decoration { margin: 0; padding: 0; border: none; border-radius: 0; box-shadow: none; }",
      -1, nullptr);
  gtk_style_context_add_provider_for_screen(gtk_widget_get_screen(window), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

}  // namespace tarvenix::gtk_window
