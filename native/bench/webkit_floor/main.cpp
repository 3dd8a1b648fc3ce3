// The floor for the desktop host's benchmarks: a bare GTK 3 window with one WebKitGTK web view
// whose "pimlet" message handler answers on the main thread and does nothing else.
//   webkit_floor [--automation]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <iostream>

#include "floor_page.h"
#include "floor_window.h"

namespace {

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer floor) {
    return static_cast<pimlet::bench::FloorWindow*>(floor)->web_view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer floor) {
    // The end-to-end harness asks WebDriver for the browser named "Pimlet".
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "Pimlet");
    webkit_automation_session_set_application_info(session, info);
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), floor);
}

}  // namespace

int main(int argc, char** argv) {
    bool automation = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--automation") == 0) {
            automation = true;
        } else {
            std::cerr << "webkit_floor: unknown argument \"" << argv[i] << "\"\n";
            return 2;
        }
    }
    if (!gtk_init_check(nullptr, nullptr)) {
        std::cerr << "webkit_floor: cannot open a display\n";
        return 1;
    }
    WebKitWebContext* context = webkit_web_context_new();
    pimlet::bench::register_floor_scheme(context);
    {
        pimlet::bench::FloorWindow floor(context, automation);
        if (automation) {
            webkit_web_context_set_automation_allowed(context, TRUE);
            g_signal_connect(context, "automation-started", G_CALLBACK(on_automation_started),
                             &floor);
        }
        gtk_main();
    }
    g_object_unref(context);
    return 0;
}
