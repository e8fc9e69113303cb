#pragma once
// The window's shared state and the pieces its files give one another: the
// window itself (gtk_window.cpp), the page's door to the host (gtk_bridge.cpp),
// printing (gtk_printing.cpp) and the engine's workarounds (gtk_workarounds.cpp).
// Private to the GTK shell; nothing outside src/shell/gtk includes it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/random.h"
#include "shell/app_handle.h"
#include "shell/config.h"
#include "shell/desktop.h"
#include "shell/invoker.h"
#include "shell/window_state.h"

namespace tarvenix::gtk_window {

inline constexpr const char* kScheme = "tarvenix";
inline constexpr const char* kOrigin = "tarvenix://localhost";

// Runs a function on the GTK main loop from any thread.
void post_to_main(std::function<void()> fn);

// Whether an address is on the page's own origin.
bool is_our_uri(const char* uri);

struct Shell : DesktopBackend {
  const AppConfig& config;
  Invoker& invoker;
  AppHandlePtr handle;
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  std::string token = platform::random_hex(24);
  std::filesystem::path state_file;
  WindowState state;
  guint save_timer = 0;
  int exit_code = 0;
  bool closing = false;
  // The last primary press on the web view, needed to start a window move.
  double press_x_root = 0, press_y_root = 0;
  guint32 press_time = 0;
  int press_button = 1;
  // What the page's last print request asked for (paper, orientation, margins).
  Json print_request = Json::object();
  bool silent_printing = false;
  // See print_already_running: one print operation at a time.
  bool print_running = false;
  std::string print_error;
  // The web process died and the page was reloaded: tell it once it has loaded.
  bool reloaded_after_crash = false;

  Shell(const AppConfig& c, Invoker& i) : config(c), invoker(i) {}

  // ---- window state ----
  void capture_state();
  void save_state_now();
  void schedule_state_save();
  void restore_state();

  // ---- DesktopBackend ----
  std::optional<Reply> window_command(std::string_view cmd, const Json& args) override;
  void file_dialog(bool save, const Json& options, Responder respond) override;
  Reply open_url(const std::string& url) override;

  void close_window();
  void focus_main();
  // Hands a host event to the page's listeners.
  void deliver_event(const std::string& event, const std::string& payload);
};

// ---- the window (gtk_window.cpp) ----
gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data);
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
GtkWidget* make_frameless_titlebar();
void set_window_icon(GtkWindow* window);

// ---- the bridge (gtk_bridge.cpp) ----
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data);
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data);
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data);

// ---- printing (gtk_printing.cpp) ----
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data);
void print_failed(Shell* shell, const std::string& error);

// ---- the engine's workarounds (gtk_workarounds.cpp) ----
void init_toolkit_without_graphics_driver();
void keep_f10_for_the_page();
void drop_decoration_margins(GtkWidget* window);
GtkPageSetup* page_setup_for(const Json& request);
bool print_already_running(Shell* shell);

}  // namespace tarvenix::gtk_window
