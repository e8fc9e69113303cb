#include "shell/gtk/gtk_shell.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "platform/env.h"
#include "platform/files.h"
#include "platform/random.h"
#include "shell/bridge_script.h"
#include "shell/desktop.h"
#include "shell/page_server.h"
#include "shell/window_state.h"

namespace tarvenix {

namespace {

constexpr const char* kScheme = "tarvenix";
constexpr const char* kOrigin = "tarvenix://localhost";

struct Shell;

// Runs a function on the GTK main loop from any thread.
void post_to_main(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool is_our_uri(const char* uri) {
  if (uri == nullptr) return false;
  std::size_t n = std::strlen(kOrigin);
  return std::strncmp(uri, kOrigin, n) == 0 && (uri[n] == '\0' || uri[n] == '/');
}

bool is_external_link(const char* uri) {
  if (uri == nullptr) return false;
  for (const char* scheme : {"http://", "https://", "mailto:", "tel:"})
    if (g_ascii_strncasecmp(uri, scheme, std::strlen(scheme)) == 0) return true;
  return false;
}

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
  // One print operation at a time: a second one started while the engine
  // still prints the first has taken the web process down with it.
  bool print_running = false;
  std::string print_error;
  // The web process died and the page was reloaded: tell it once it has loaded.
  bool reloaded_after_crash = false;

  Shell(const AppConfig& c, Invoker& i) : config(c), invoker(i) {}

  // ---- window state ----
  void capture_state() {
    if (window == nullptr || !gtk_widget_get_realized(window)) return;
    GdkWindow* gdk = gtk_widget_get_window(window);
    GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    bool maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
    bool fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
    state.maximized = maximized;
    state.fullscreen = fullscreen;
    state.visible = gtk_widget_get_visible(window);
    state.decorated = false;
    if (!maximized && !fullscreen) {
      int w, h, x, y;
      gtk_window_get_size(GTK_WINDOW(window), &w, &h);
      gtk_window_get_position(GTK_WINDOW(window), &x, &y);
      state.width = w, state.height = h;
      state.prev_x = state.has_position ? state.x : x;
      state.prev_y = state.has_position ? state.y : y;
      state.x = x, state.y = y;
      state.has_position = true;
    }
  }

  void save_state_now() {
    capture_state();
    if (state.width > 0) save_window_state(state_file, config.window.label, state);
  }

  void schedule_state_save() {
    if (save_timer != 0) g_source_remove(save_timer);
    save_timer = g_timeout_add(
        400,
        [](gpointer self) -> gboolean {
          auto* s = static_cast<Shell*>(self);
          s->save_timer = 0;
          s->save_state_now();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  void restore_state() {
    auto saved = load_window_state(state_file, config.window.label);
    if (!saved) return;
    state = clamp_to_minimum(*saved, config.window.min_width, config.window.min_height);
    gtk_window_resize(GTK_WINDOW(window), state.width, state.height);
    if (state.has_position) gtk_window_move(GTK_WINDOW(window), state.x, state.y);
    if (state.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (state.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
  }

  // ---- DesktopBackend ----
  std::optional<Reply> window_command(std::string_view cmd, const Json& args) override {
    GtkWindow* w = GTK_WINDOW(window);
    GdkWindow* gdk = gtk_widget_get_window(window);
    GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState(0);
    bool maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
    if (cmd == "minimize") return gtk_window_iconify(w), Reply::success();
    if (cmd == "maximize") return gtk_window_maximize(w), Reply::success();
    if (cmd == "unmaximize") return gtk_window_unmaximize(w), Reply::success();
    if (cmd == "toggle_maximize" || cmd == "internal_toggle_maximize") {
      maximized ? gtk_window_unmaximize(w) : gtk_window_maximize(w);
      return Reply::success();
    }
    if (cmd == "close") {
      post_to_main([this] { close_window(); });
      return Reply::success();
    }
    if (cmd == "set_focus") return gtk_window_present(w), Reply::success();
    if (cmd == "start_dragging") {
      gtk_window_begin_move_drag(w, press_button, int(press_x_root), int(press_y_root), press_time);
      return Reply::success();
    }
    if (cmd == "set_size") {
      const Json* size = args.contains("value") ? &args["value"] : nullptr;
      if (size == nullptr || !size->is_object()) return Reply::failure("invalid args `value` for command `set_size`");
      const Json& inner = size->contains("Logical") ? (*size)["Logical"] : size->contains("Physical") ? (*size)["Physical"] : *size;
      int width = inner.value("width", 0), height = inner.value("height", 0);
      gtk_window_resize(w, std::max(width, config.window.min_width), std::max(height, config.window.min_height));
      return Reply::success();
    }
    if (cmd == "is_maximized") return Reply::success(maximized);
    if (cmd == "is_minimized") return Reply::success(bool(flags & GDK_WINDOW_STATE_ICONIFIED));
    if (cmd == "is_fullscreen") return Reply::success(bool(flags & GDK_WINDOW_STATE_FULLSCREEN));
    if (cmd == "is_focused") return Reply::success(bool(gtk_window_is_active(w)));
    if (cmd == "is_visible") return Reply::success(bool(gtk_widget_get_visible(window)));
    if (cmd == "is_decorated") return Reply::success(false);
    if (cmd == "is_resizable") return Reply::success(bool(gtk_window_get_resizable(w)));
    if (cmd == "is_maximizable" || cmd == "is_minimizable" || cmd == "is_closable" || cmd == "is_enabled")
      return Reply::success(true);
    if (cmd == "is_always_on_top") return Reply::success(false);
    if (cmd == "title") return Reply::success(std::string(gtk_window_get_title(w) ? gtk_window_get_title(w) : ""));
    if (cmd == "scale_factor") return Reply::success(gtk_widget_get_scale_factor(window));
    if (cmd == "inner_size" || cmd == "outer_size") {
      int width, height, scale = gtk_widget_get_scale_factor(window);
      gtk_window_get_size(w, &width, &height);
      return Reply::success(Json{{"width", width * scale}, {"height", height * scale}});
    }
    if (cmd == "inner_position" || cmd == "outer_position") {
      int x, y;
      gtk_window_get_position(w, &x, &y);
      return Reply::success(Json{{"x", x}, {"y", y}});
    }
    if (cmd == "theme") return Reply::success("light");
    if (cmd == "save_window_state") return save_state_now(), Reply::success();
    if (cmd == "restore_state") return restore_state(), Reply::success();
    return std::nullopt;
  }

  void file_dialog(bool save, const Json& options, Responder respond) override {
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        options.value("title", std::string(save ? "Save File" : "Open File")).c_str(), GTK_WINDOW(window),
        save ? GTK_FILE_CHOOSER_ACTION_SAVE
             : (options.value("directory", false) ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN),
        nullptr, nullptr);
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    if (save) gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
    if (!save) gtk_file_chooser_set_select_multiple(chooser, options.value("multiple", false));
    if (options.contains("filters") && options["filters"].is_array()) {
      for (const auto& f : options["filters"]) {
        GtkFileFilter* filter = gtk_file_filter_new();
        gtk_file_filter_set_name(filter, f.value("name", std::string("Files")).c_str());
        if (f.contains("extensions") && f["extensions"].is_array())
          for (const auto& ext : f["extensions"])
            if (ext.is_string()) gtk_file_filter_add_pattern(filter, ("*." + ext.get<std::string>()).c_str());
        gtk_file_chooser_add_filter(chooser, filter);
      }
    }
    if (auto def = options.value("defaultPath", std::string()); !def.empty()) {
      std::filesystem::path p(def);
      if (save) {
        if (p.has_parent_path()) gtk_file_chooser_set_current_folder(chooser, p.parent_path().c_str());
        gtk_file_chooser_set_current_name(chooser, p.filename().c_str());
      } else {
        gtk_file_chooser_set_current_folder(chooser, def.c_str());
      }
    }
    // Shown without a nested loop: the page's call stays pending until the
    // person answers, and the window keeps painting meanwhile.
    struct Pending {
      Responder respond;
      bool save, multiple;
    };
    auto* pending = new Pending{std::move(respond), save, !save && options.value("multiple", false)};
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* d, gint rc, gpointer data) {
                       auto* p = static_cast<Pending*>(data);
                       GtkFileChooser* chooser = GTK_FILE_CHOOSER(d);
                       Json answer = nullptr;
                       if (rc == GTK_RESPONSE_ACCEPT) {
                         if (p->multiple) {
                           answer = Json::array();
                           GSList* list = gtk_file_chooser_get_filenames(chooser);
                           for (GSList* it = list; it; it = it->next) {
                             answer.push_back(static_cast<char*>(it->data));
                             g_free(it->data);
                           }
                           g_slist_free(list);
                         } else if (char* name = gtk_file_chooser_get_filename(chooser)) {
                           answer = name;
                           g_free(name);
                         }
                       }
                       p->respond(Reply::success(std::move(answer)));
                       delete p;
                       g_object_unref(d);
                     }), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  Reply open_url(const std::string& url) override {
    GError* error = nullptr;
    if (!g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) {
      std::string text = error ? error->message : "cannot open the address";
      g_clear_error(&error);
      return Reply::failure(text);
    }
    return Reply::success();
  }

  void close_window() {
    if (closing || window == nullptr) return;
    save_state_now();
    gtk_widget_destroy(window);
  }

  void focus_main() {
    if (window == nullptr) return;
    gtk_window_deiconify(GTK_WINDOW(window));
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
  }

  void deliver_event(const std::string& event, const std::string& payload) {
    if (view == nullptr) return;
    std::string js = "window.__TARVENIX__ && window.__TARVENIX__.__emit(" + dump_compact(Json(event)) + ", " +
                     payload + ");";
    webkit_web_view_evaluate_javascript(view, js.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  }
};

// ---- page serving ----
void on_scheme_request(WebKitURISchemeRequest* request, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  ServedFile served = serve_asset(shell->config, path ? path : "/");
  auto* bytes = g_bytes_new(served.body.data(), served.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, gssize(served.body.size()));
  webkit_uri_scheme_response_set_status(response, served.status, nullptr);
  // WebKit rejects style sheets whose content type carries a charset suffix.
  webkit_uri_scheme_response_set_content_type(response, served.mime.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  if (!served.policy.empty()) soup_message_headers_append(headers, "Content-Security-Policy", served.policy.c_str());
  soup_message_headers_append(headers, "Cache-Control", "no-store");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// ---- bridge messages ----
gboolean on_script_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                           gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  webkit_script_message_reply_ref(reply);
  JSCContext* context = jsc_value_get_context(value);
  g_object_ref(context);
  auto respond = [reply, context](Reply r) {
    Json wire = r.ok ? Json{{"ok", true}, {"value", r.value}} : Json{{"ok", false}, {"error", r.error}};
    std::string text = dump_compact(wire);
    post_to_main([reply, context, text = std::move(text)] {
      JSCValue* answer = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, answer);
      g_object_unref(answer);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  };

  std::string cmd;
  Json args = Json::object();
  bool token_ok = false;
  if (jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    Json message = Json::parse(text, nullptr, false);
    g_free(text);
    if (message.is_object()) {
      token_ok = message.value("token", std::string()) == shell->token;
      cmd = message.value("cmd", std::string());
      if (message.contains("args")) args = message["args"];
      if (message.value("bytes", false) && args.is_array()) {
        std::vector<std::uint8_t> raw;
        for (const auto& b : args) raw.push_back(static_cast<std::uint8_t>(b.get<int>()));
        args = Json::binary(std::move(raw));
      }
    }
  }
  if (cmd == "__print_setup" && token_ok) {
    shell->print_request = args.is_object() ? args : Json::object();
    respond(Reply::success());
    return TRUE;
  }
  // WebKit does not say which frame sent a message; the token lives only in
  // the top frame's bridge, and the view must still show our own page.
  CallOrigin origin{token_ok && is_our_uri(webkit_web_view_get_uri(shell->view)), shell->config.window.label,
                    shell->config.window.label};
  shell->invoker.invoke(cmd, args, origin, respond);
  return TRUE;
}

// ---- navigation ----
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
  auto* nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(nav);
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const char* uri = webkit_uri_request_get_uri(request);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // Links with target=_blank to web, mail or telephone addresses open in
    // the default program; nothing opens a second web view.
    if (is_external_link(uri)) shell->open_url(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (is_our_uri(uri)) return FALSE;
  // Frames the page builds itself (blob:, data:, about:blank) may load; the
  // top level never leaves our origin, so a dropped file cannot replace the page.
  bool main_frame = webkit_navigation_action_get_frame_name(action) == nullptr &&
                    webkit_navigation_action_is_user_gesture(action) == FALSE;
  (void)main_frame;
  if (uri && (g_str_has_prefix(uri, "blob:") || g_str_has_prefix(uri, "data:") || g_str_equal(uri, "about:blank"))) {
    const char* current = webkit_web_view_get_uri(shell->view);
    if (is_our_uri(current)) return FALSE;
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event->type == GDK_BUTTON_PRESS) {
    shell->press_x_root = event->x_root;
    shell->press_y_root = event->y_root;
    shell->press_time = event->time;
    shell->press_button = int(event->button);
  }
  return FALSE;
}

// WebKitGTK ignores CSS @page sizes: the paper, orientation and margins the
// page asked for are set on the print operation itself. Without a size the
// printer's default page stands.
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

// Tells the page how its print ended: {ok}, {ok: false, error} or {ok: false, cancelled}.
void report_print(Shell* shell, const Json& outcome) {
  if (!shell->view) return;
  std::string script = "window.__TARVENIX__ && window.__TARVENIX__.__afterprint(" + outcome.dump() + ");";
  webkit_web_view_evaluate_javascript(shell->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

void print_failed(Shell* shell, const std::string& error) {
  g_printerr("print failed: %s\n", error.c_str());
  report_print(shell, Json{{"ok", false}, {"error", error}});
}

// The page's print: to the default printer without a dialog when the
// printing switch holds "--kiosk-printing", else through the print dialog.
// TARVENIX_PRINT_TO_PDF names a file to print into instead (tests). Only the
// operation the engine passes is ever run, and the page hears the outcome.
gboolean on_print(WebKitWebView*, WebKitPrintOperation* operation, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (shell->print_running) {
    print_failed(shell, "Another print is still running.");
    return TRUE;
  }
  GtkPageSetup* setup = page_setup_for(shell->print_request);
  shell->print_request = Json::object();
  webkit_print_operation_set_page_setup(operation, setup);
  GtkPrintSettings* settings = gtk_print_settings_new();
  auto pdf = platform::env_nonempty("TARVENIX_PRINT_TO_PDF");
  if (pdf) {
    gtk_print_settings_set_printer(settings, "Print to File");
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
    char* uri = g_filename_to_uri(pdf->c_str(), nullptr, nullptr);
    gtk_print_settings_set(settings, GTK_PRINT_SETTINGS_OUTPUT_URI, uri ? uri : "");
    g_free(uri);
  }
  webkit_print_operation_set_print_settings(operation, settings);
  // "failed" comes before "finished", which ends every operation that started.
  g_signal_connect(operation, "failed", G_CALLBACK(+[](WebKitPrintOperation*, GError* error, gpointer d) {
                     static_cast<Shell*>(d)->print_error = error && error->message ? error->message : "The print failed.";
                   }), shell);
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer d) {
                     auto* self = static_cast<Shell*>(d);
                     self->print_running = false;
                     std::string error = std::exchange(self->print_error, std::string());
                     if (error.empty()) report_print(self, Json{{"ok", true}});
                     else print_failed(self, error);
                   }), shell);
  shell->print_running = true;
  shell->print_error.clear();
  if (pdf || shell->silent_printing) {
    webkit_print_operation_print(operation);
  } else if (webkit_print_operation_run_dialog(operation, GTK_WINDOW(shell->window)) == WEBKIT_PRINT_OPERATION_RESPONSE_CANCEL) {
    shell->print_running = false;
    report_print(shell, Json{{"ok", false}, {"cancelled", true}});
  }
  g_object_unref(settings);
  g_object_unref(setup);
  return TRUE;
}

// A dead web process leaves a frozen frame: log it, load the page again at
// its route (the page server answers every route with the application), and
// let the page say that the last action may not have completed.
void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  const char* why = reason == WEBKIT_WEB_PROCESS_CRASHED                   ? "crashed"
                    : reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? "exceeded its memory limit"
                                                                          : "was ended";
  const char* uri = webkit_web_view_get_uri(view);
  g_printerr("web process %s at %s; reloading the page\n", why, uri ? uri : "(none)");
  shell->print_running = false;
  shell->print_error.clear();
  if (shell->closing) return;
  shell->reloaded_after_crash = true;
  if (uri && is_our_uri(uri)) webkit_web_view_load_uri(view, uri);
  else webkit_web_view_reload(view);
}

void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<Shell*>(data);
  if (event != WEBKIT_LOAD_FINISHED || !shell->reloaded_after_crash) return;
  shell->reloaded_after_crash = false;
  webkit_web_view_evaluate_javascript(
      view, "window.__tarvenixReloaded = true; window.dispatchEvent(new Event('tarvenix:reloaded'));", -1, nullptr,
      nullptr, nullptr, nullptr, nullptr);
}

GtkWidget* make_frameless_titlebar() {
  // Client-side decorations with an empty title bar give the shadow and the
  // resize edges without a system title bar; gtk_window_set_decorated(FALSE)
  // would lose both.
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_size_request(bar, -1, 0);
  return bar;
}

// Without a system frame the window is exactly its content: the client-side
// decoration's shadow and resize margins would add to its size (1034 x 778 for
// 1024 x 768, past the bottom of a 768-pixel-high screen). The window is then
// resized by the window manager's keys and maximising, not by shadow edges.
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

void set_window_icon(GtkWindow* window) {
  const auto& rgba = window_icon_rgba();
  GBytes* bytes = g_bytes_new(rgba.data(), rgba.size());
  GdkPixbuf* icon = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, 32, 32, 32 * 4);
  gtk_window_set_icon(window, icon);
  g_object_unref(icon);
  g_bytes_unref(bytes);
}

}  // namespace

int gtk_shell_run(const AppConfig& config, Invoker& invoker, TaskRuntime& runtime, const ShellHooks& hooks,
                  const std::function<void(DesktopBackend&, const AppHandlePtr&)>& add_plugins) {
  gtk_init(nullptr, nullptr);
  // F10 would otherwise open a menu bar the window does not have and never
  // reach the page's own shortcuts.
  g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", nullptr, nullptr);

  Shell shell(config, invoker);
  shell.state_file = window_state_file(config.identifier);
  shell.silent_printing = hooks.silent_printing;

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
  shell.handle = std::make_shared<AppHandle>(config, runtime, std::move(host_hooks));

  add_plugins(shell, shell.handle);

  // Web storage persists under the application-data folder.
  std::filesystem::path data_dir = platform::user_data_home() / config.identifier / "webview";
  platform::make_dirs(data_dir);
  WebKitWebsiteDataManager* data_manager = webkit_website_data_manager_new(
      "base-data-directory", (data_dir / "data").c_str(), "base-cache-directory", (data_dir / "cache").c_str(),
      nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data_manager);
  webkit_web_context_register_uri_scheme(context, kScheme, on_scheme_request, &shell, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, "tarvenix", nullptr);
  g_signal_connect(content, "script-message-with-reply-received::tarvenix", G_CALLBACK(on_script_message), &shell);
  std::string bridge = bridge_script(BridgeTransport::WebKitMessage, shell.token);
  WebKitUserScript* script = webkit_user_script_new(bridge.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);

  // The feedback tones need a running AudioContext without a prior gesture.
  WebKitWebsitePolicies* policies = webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr);
  shell.view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "website-policies", policies, nullptr));
  WebKitSettings* settings = webkit_web_view_get_settings(shell.view);
  webkit_settings_set_enable_developer_extras(settings, platform::env_nonempty("TARVENIX_DEVTOOLS").has_value());
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The page reads and writes the clipboard for the connect dialogs' Paste and
  // the network panel's copy buttons; no other page is ever loaded here.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  if (platform::env_nonempty("TARVENIX_CONSOLE")) webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
  g_signal_connect(shell.view, "decide-policy", G_CALLBACK(on_decide_policy), &shell);
  g_signal_connect(shell.view, "button-press-event", G_CALLBACK(on_button_press), &shell);
  g_signal_connect(shell.view, "print", G_CALLBACK(on_print), &shell);
  g_signal_connect(shell.view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), &shell);
  g_signal_connect(shell.view, "load-changed", G_CALLBACK(on_load_changed), &shell);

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

  gtk_widget_show(GTK_WIDGET(shell.view));
  gtk_widget_realize(shell.window);
  shell.restore_state();
  gtk_widget_show(shell.window);
  gtk_window_present(window);

  if (hooks.setup) hooks.setup(shell.handle);
  webkit_web_view_load_uri(shell.view, (std::string(kOrigin) + "/" + config.window.url).c_str());

  gtk_main();

  invoker.exit_plugins();
  if (hooks.loop_ended) hooks.loop_ended(shell.handle);
  g_object_unref(content);
  g_object_unref(context);
  g_object_unref(data_manager);
  g_object_unref(policies);
  return shell.exit_code;
}

}  // namespace tarvenix
