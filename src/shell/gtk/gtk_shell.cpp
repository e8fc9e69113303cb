#include "shell/gtk/gtk_shell.h"

#include <memory>
#include <string>
#include <utility>

#include "platform/env.h"
#include "platform/files.h"
#include "shell/bridge_script.h"
#include "shell/gtk/gtk_window.h"
#include "shell/start_trace.h"

namespace tarvenix {

using namespace gtk_window;

// Memory each of the engine's processes may use. Past three quarters of it
// the engine gives back all it can, its compiled scripts among them. Past a
// tenth (60 MB) it gives back, at each look (every ten seconds), its caches
// of fonts and text widths and the C library's free pages: the counter's web
// process holds 65 to 80 MB of its own with the catalogue open, so it does
// so all the while there, about 10 MB less between bills for a few
// milliseconds every ten seconds. The network process holds a few MB.
constexpr guint kMemoryLimitMb = 600;
constexpr double kStrictShare = 0.75;
constexpr double kConservativeShare = 0.1;

namespace {

// The program's name is its identifier whatever file started it (the
// package's launcher is a link of another name): the window's class on X11
// and its application id on Wayland then name the desktop entry,
// <identifier>.desktop, which the desktop shows for the window.
void start_toolkit(const AppConfig& config) {
  g_set_prgname(config.identifier.c_str());
  init_toolkit_without_graphics_driver();
  keep_f10_for_the_page();
  start_trace("toolkit ready");
}

// The handle's operations, each carried out on the window's thread.
AppHandlePtr make_app_handle(Shell& shell, const AppConfig& config, TaskRuntime& runtime) {
  HostHooks host_hooks;
  host_hooks.run_on_main = post_to_main;
  host_hooks.deliver_event = [&shell](const std::string& e, const std::string& p) {
    post_to_main([&shell, e, p] { shell.deliver_event(e, p); });
  };
  host_hooks.request_exit = [&shell](int code) {
    post_to_main([&shell, code] {
      shell.exit_code = code;
      shell.close_window();
    });
  };
  host_hooks.focus_main_window = [&shell] { post_to_main([&shell] { shell.focus_main(); }); };
  return std::make_shared<AppHandle>(config, runtime, std::move(host_hooks));
}

// The engine's memory caches and back-forward pages serve browsing; one page
// that never navigates away needs neither. Past the thresholds, the web and
// network processes give back what they hold in caches (see kMemoryLimitMb).
// Free with webkit_memory_pressure_settings_free.
WebKitMemoryPressureSettings* memory_policy() {
  WebKitMemoryPressureSettings* pressure = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_memory_limit(pressure, kMemoryLimitMb);
  // Each threshold is checked against the other's current value (the
  // conservative one stays below the strict one): the strict one goes first.
  webkit_memory_pressure_settings_set_strict_threshold(pressure, kStrictShare);
  webkit_memory_pressure_settings_set_conservative_threshold(pressure, kConservativeShare);
  webkit_memory_pressure_settings_set_poll_interval(pressure, 10);
  return pressure;
}

// The engine's objects the window's life needs, released after its loop.
struct Engine {
  WebKitWebsiteDataManager* data_manager = nullptr;
  WebKitWebContext* context = nullptr;
  WebKitUserContentManager* content = nullptr;
  WebKitWebsitePolicies* policies = nullptr;

  Engine() = default;
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine() {
    if (content) g_object_unref(content);
    if (context) g_object_unref(context);
    if (data_manager) g_object_unref(data_manager);
    if (policies) g_object_unref(policies);
  }
};

// Web storage persists under the application-data folder; the context serves
// our scheme as a secure, CORS-enabled origin under the memory policy.
void make_web_context(Engine& engine, Shell& shell, const AppConfig& config) {
  std::filesystem::path data_dir = platform::user_data_home() / config.identifier / "webview";
  platform::make_dirs(data_dir);
  WebKitMemoryPressureSettings* pressure = memory_policy();
  webkit_website_data_manager_set_memory_pressure_settings(pressure);
  engine.data_manager = webkit_website_data_manager_new(
      "base-data-directory", (data_dir / "data").c_str(), "base-cache-directory", (data_dir / "cache").c_str(),
      nullptr);
  engine.context = WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager",
                                                   engine.data_manager, "memory-pressure-settings", pressure, nullptr));
  webkit_memory_pressure_settings_free(pressure);
  webkit_web_context_set_cache_model(engine.context, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  webkit_web_context_register_uri_scheme(engine.context, kScheme, on_scheme_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(engine.context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

void add_user_script(WebKitUserContentManager* content, const std::string& source,
                     WebKitUserScriptInjectionTime when) {
  WebKitUserScript* script =
      webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, when, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
}

// The bridge's message handler and script, in the top frame only.
void make_content_manager(Engine& engine, Shell& shell) {
  engine.content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(engine.content, "tarvenix", nullptr);
  g_signal_connect(engine.content, "script-message-with-reply-received::tarvenix", G_CALLBACK(on_script_message),
                   &shell);
  add_user_script(engine.content, bridge_script(BridgeTransport::WebKitMessage, shell.token),
                  WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START);
  // The window tests' probe: a script file of theirs that walks the page and
  // reports on the console (TARVENIX_CONSOLE). Only whoever starts the
  // program can name it, as with TARVENIX_DEVTOOLS.
  if (auto probe_file = platform::env_nonempty("TARVENIX_TEST_PROBE")) {
    if (auto probe = platform::read_file(*probe_file))
      add_user_script(engine.content, *probe, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_END);
  }
}

void apply_view_settings(WebKitWebView* view) {
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, platform::env_nonempty("TARVENIX_DEVTOOLS").has_value());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page reads and writes the clipboard for the connect dialogs' Paste and
  // the network panel's copy buttons; no other page is ever loaded here.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  start_trace("web view made");
  // Drawn by the processor: the page's flat panels gain nothing from the
  // graphics card's compositing, whose libraries and buffers would double the
  // web process's memory and lengthen its start.
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  if (platform::env_nonempty("TARVENIX_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
}

void make_web_view(Engine& engine, Shell& shell) {
  // The feedback tones need a running AudioContext without a prior gesture.
  engine.policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context,
                                            "user-content-manager", engine.content, "website-policies",
                                            engine.policies, nullptr));
  apply_view_settings(shell.view);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "button-press-event", G_CALLBACK(on_button_press), &shell);
  g_signal_connect(shell.view, "print", G_CALLBACK(on_print), &shell);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
  g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);
}

// The frameless window of the configured size, holding the view.
void make_window(Shell& shell, const AppConfig& config) {
  shell.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(shell.window);
  gtk_window_set_title(window, config.window.title.c_str());
  gtk_window_set_default_size(window, config.window.width, config.window.height);
  GdkGeometry hints{};
  hints.min_width = config.window.min_width;
  hints.min_height = config.window.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.window.resizable);
  gtk_window_set_titlebar(window, make_frameless_titlebar());
  drop_decoration_margins(shell.window);
  gtk_window_set_role(window, config.window.label.c_str());
  set_window_icon(window);
  gtk_container_add(GTK_CONTAINER(shell.window), GTK_WIDGET(shell.view));
}

// Its state is saved as it moves and once more on close; its end ends the loop.
void connect_window_signals(Shell& shell) {
  g_signal_connect(shell.window, "configure-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) -> gboolean {
                     static_cast<Shell*>(s)->schedule_state_save();
                     return FALSE;
                   }), &shell);
  g_signal_connect(shell.window, "window-state-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) -> gboolean {
                     static_cast<Shell*>(s)->schedule_state_save();
                     return FALSE;
                   }), &shell);
  g_signal_connect(shell.window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer s) -> gboolean {
                     static_cast<Shell*>(s)->save_state_now();
                     return FALSE;
                   }), &shell);
  g_signal_connect(shell.window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer s) {
                     auto* self = static_cast<Shell*>(s);
                     self->closing = true;
                     if (self->save_timer) g_source_remove(self->save_timer);
                     self->save_timer = 0;
                     self->window = nullptr;
                     self->view = nullptr;
                     gtk_main_quit();
                   }), &shell);
}

// Shows the window where it was last left.
void show_window(Shell& shell) {
  gtk_widget_show(GTK_WIDGET(shell.view));
  gtk_widget_realize(shell.window);
  shell.restore_state();
  gtk_widget_show(shell.window);
  gtk_window_present(GTK_WINDOW(shell.window));
  start_trace("window shown");
  if (start_trace_enabled()) {
    g_signal_connect(shell.window, "map-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer) -> gboolean {
                       start_trace("window mapped");
                       return FALSE;
                     }), nullptr);
  }
}

}  // namespace

int gtk_shell_run(const AppConfig& config, Invoker& invoker, TaskRuntime& runtime, const ShellHooks& hooks,
                  const std::function<void(DesktopBackend&, const AppHandlePtr&)>& add_plugins) {
  start_toolkit(config);

  Shell shell(config, invoker);
  shell.state_file = window_state_file(config.identifier);
  shell.silent_printing = hooks.silent_printing;
  shell.handle = make_app_handle(shell, config, runtime);
  add_plugins(shell, shell.handle);

  Engine engine;
  make_web_context(engine, shell, config);
  make_content_manager(engine, shell);
  make_web_view(engine, shell);
  make_window(shell, config);
  connect_window_signals(shell);
  show_window(shell);

  if (hooks.setup) hooks.setup(shell.handle);
  webkit_web_view_load_uri(shell.view, (std::string(kOrigin) + "/" + config.window.url).c_str());

  gtk_main();

  invoker.exit_plugins();
  if (hooks.loop_ended) hooks.loop_ended(shell.handle);
  return shell.exit_code;
}

}  // namespace tarvenix
