/*
 * Shows the hand-over's progress in a small GTK window while the run itself goes on in a worker
 * thread. attach_progress_window wraps the setup's callbacks; its present step builds the window,
 * starts the worker and keeps the calling thread in the GTK main loop. The worker does not touch
 * widgets itself: it posts label changes and the end of the run to that loop as idle callbacks.
 * The loop ends when the run is over or, if keep_open was set, when the user presses Close.
 */
#include "updater/launcher_window.h"

#include <gtk/gtk.h>

#include <atomic>
#include <cstdlib>
#include <thread>

namespace tarvenix::updater {
namespace {

struct Window {
  GtkWidget* window = nullptr;
  GtkWidget* box = nullptr;
  GtkWidget* title = nullptr;
  GtkWidget* status = nullptr;
  GtkWidget* bar = nullptr;
};

// Set by build_window before the worker thread starts, so the worker can read it without a lock.
// While it is null the callbacks only print.
Window* the_window = nullptr;
// Set when a failed install's reason is to stay in view after the run.
std::atomic<bool> keep_open{false};

// The names behind the # signs must match those given with gtk_widget_set_name in build_window, or
// the labels lose their style.
constexpr const char* kStyle =
    "window { background-color: #ffffff; }"
    "#title { font-family: 'Segoe UI', sans-serif; font-size: 12pt; font-weight: bold; color: rgb(82, 55, 124); }"
    "#status { font-family: 'Segoe UI', sans-serif; font-size: 9pt; color: rgb(80, 90, 105); }";

void build_window() {
  auto* w = new Window;
  w->window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(w->window), "Tarvenix Pro Updater");
  gtk_window_set_default_size(GTK_WINDOW(w->window), 440, 175);
  gtk_window_set_resizable(GTK_WINDOW(w->window), FALSE);
  gtk_window_set_deletable(GTK_WINDOW(w->window), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(w->window), TRUE);
  gtk_window_set_position(GTK_WINDOW(w->window), GTK_WIN_POS_CENTER);
  // No close box: the window goes when the run is over, not before.
  g_signal_connect(w->window, "delete-event", G_CALLBACK(gtk_true), nullptr);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kStyle, -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(css),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  // The screen holds its own reference to the provider, so the local one can be given up here.
  g_object_unref(css);

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 8);
  w->box = box;
  gtk_container_set_border_width(GTK_CONTAINER(box), 22);
  w->title = gtk_label_new("");
  gtk_widget_set_name(w->title, "title");
  w->status = gtk_label_new("");
  gtk_widget_set_name(w->status, "status");
  gtk_label_set_line_wrap(GTK_LABEL(w->status), TRUE);
  // Together with the line wrap this keeps a long failure reason from stretching the window.
  gtk_label_set_max_width_chars(GTK_LABEL(w->status), 60);
  for (GtkWidget* label : {w->title, w->status}) gtk_widget_set_halign(label, GTK_ALIGN_START);
  gtk_label_set_xalign(GTK_LABEL(w->status), 0);
  w->bar = gtk_progress_bar_new();
  gtk_box_pack_start(GTK_BOX(box), w->title, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), w->status, FALSE, FALSE, 0);
  gtk_box_pack_start(GTK_BOX(box), w->bar, FALSE, FALSE, 0);
  gtk_container_add(GTK_CONTAINER(w->window), box);
  // There is no percentage to show, so the bar just moves ten times a second. The timer keeps the
  // bar's pointer, so the bar must exist as long as the main loop runs.
  g_timeout_add(
      100, [](gpointer bar) -> gboolean {
        gtk_progress_bar_pulse(GTK_PROGRESS_BAR(bar));
        return G_SOURCE_CONTINUE;
      },
      w->bar);
  gtk_widget_show_all(w->window);
  the_window = w;
}

// Sets a label's text from any thread, on the window's own.
void set_label_later(GtkWidget* label, const std::string& text) {
  struct Change {
    GtkWidget* label;
    std::string text;
  };
  // The change is a heap copy, as the caller's string may be gone when the loop gets to it; the
  // callback deletes it after use. Idle callbacks of the same priority run in the order they were
  // added, so the last status wins and is set before end_of_run.
  g_idle_add(
      [](gpointer data) -> gboolean {
        auto* change = static_cast<Change*>(data);
        gtk_label_set_text(GTK_LABEL(change->label), change->text.c_str());
        delete change;
        return G_SOURCE_REMOVE;
      },
      new Change{label, text});
}

// The run is over: the window goes, or, after a failed install, its bar
// gives way to a Close button and the reason stays until the user has read
// it (the old version is already running again by then).
gboolean end_of_run(gpointer) {
  if (!keep_open) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
  }
  // Hidden rather than destroyed, because the pulse timer still uses it.
  gtk_widget_hide(the_window->bar);
  GtkWidget* close = gtk_button_new_with_label("Close");
  gtk_widget_set_halign(close, GTK_ALIGN_END);
  g_signal_connect(close, "clicked", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_box_pack_end(GTK_BOX(the_window->box), close, FALSE, FALSE, 0);
  // gtk_widget_show_all ran before this button existed, so it has to be shown on its own.
  gtk_widget_show(close);
  gtk_widget_grab_focus(close);
  return G_SOURCE_REMOVE;
}

}  // namespace

bool attach_progress_window(LauncherSetup& setup, int& argc, char**& argv) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return false;
  // GTK may take its own options out of argc and argv, which is why both are passed by reference.
  if (!gtk_init_check(&argc, &argv)) return false;
  // The old callbacks are copied before they are replaced; the new ones call these copies, so the
  // lines are still printed as before.
  auto print_title = setup.show_title;
  auto print_status = setup.show_status;
  setup.show_title = [print_title](const std::string& line) {
    print_title(line);
    if (the_window) set_label_later(the_window->title, line);
  };
  setup.show_status = [print_status](const std::string& line) {
    print_status(line);
    if (the_window) set_label_later(the_window->status, line);
  };
  // Has to be called before the run returns, since end_of_run reads the flag just once.
  setup.keep_status_shown = [] { keep_open = true; };
  // The worker holds the run by reference, which is valid because it is joined before this
  // function returns. The window is destroyed after the join, when the worker can post nothing
  // more.
  setup.present = [](const std::function<void()>& run) {
    build_window();
    std::thread worker([&run] {
      run();
      g_idle_add(end_of_run, nullptr);
    });
    gtk_main();
    worker.join();
    gtk_widget_destroy(the_window->window);
  };
  return true;
}

}  // namespace tarvenix::updater
