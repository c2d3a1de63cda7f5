// The yardstick of the launch benchmark: the least a program can do to show a page with this
// engine. One GTK window of the app's default size holding one web view that loads the address
// given on the command line; no settings, no chrome, no user agent of its own.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        g_printerr("usage: bare-webkit-window URL\n");
        return 2;
    }
    gtk_init(&argc, &argv);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 375, 667);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    GtkWidget* webView = webkit_web_view_new();
    gtk_container_add(GTK_CONTAINER(window), webView);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(webView), argv[1]);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
