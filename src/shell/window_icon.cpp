/*
 * Draws the icon as vector shapes with cairo, afresh for each size from 16 to 256 pixels, instead
 * of scaling one bitmap. Each drawing goes from an image surface into a pixbuf, and the pixbufs
 * reach GTK together as one list. Shapes are painted back to front, so their order matters.
 */
#include "shell/window_icon.h"

#include <initializer_list>
#include <utility>
#include <vector>

#include "shell/glib_ptr.h"

namespace shell {

namespace {

void append_path(cairo_t* cr, std::initializer_list<std::pair<double, double>> points) {
  bool first = true;
  for (const auto& [x, y] : points) {
    if (first) {
      cairo_move_to(cr, x, y);
      first = false;
    } else {
      cairo_line_to(cr, x, y);
    }
  }
  cairo_close_path(cr);
}

void paint(cairo_t* cr, int size) {
  // Maps a 64-unit grid onto the pixels: at size 16 the factor is 0.25, so the 30-unit-wide bill
  // covers 7.5 pixels.
  cairo_scale(cr, size / 64.0, size / 64.0);

  const double r = 14;
  cairo_new_sub_path(cr);
  // cairo_arc joins each corner to the one before with a straight line, so four arcs give the
  // whole outline, from 2 to 62.
  cairo_arc(cr, 62 - r, 2 + r, r, -G_PI / 2, 0);
  cairo_arc(cr, 62 - r, 62 - r, r, 0, G_PI / 2);
  cairo_arc(cr, 2 + r, 62 - r, r, G_PI / 2, G_PI);
  cairo_arc(cr, 2 + r, 2 + r, r, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
  cairo_set_source_rgb(cr, 0xd7 / 255.0, 0x26 / 255.0, 0x2f / 255.0);
  cairo_fill(cr);

  // The bill, torn off along its bottom edge.
  append_path(cr, {{17, 11},
                   {47, 11},
                   {47, 51},
                   {43.25, 47.5},
                   {39.5, 51},
                   {35.75, 47.5},
                   {32, 51},
                   {28.25, 47.5},
                   {24.5, 51},
                   {20.75, 47.5},
                   {17, 51}});
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_fill(cr);

  // Item lines, then the total.
  cairo_set_source_rgb(cr, 0x22 / 255.0, 0x28 / 255.0, 0x31 / 255.0);
  for (const double y : {18.0, 24.0, 30.0}) {
    cairo_rectangle(cr, 22, y, 12, 2.6);
    cairo_rectangle(cr, 37, y, 5, 2.6);
  }
  cairo_fill(cr);
  cairo_set_source_rgb(cr, 0xd7 / 255.0, 0x26 / 255.0, 0x2f / 255.0);
  cairo_rectangle(cr, 22, 37, 20, 4.2);
  cairo_fill(cr);
}

GObjectPtr<GdkPixbuf> draw_icon(int size) {
  const CairoSurfacePtr surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size));
  {
    // The inner scope ends the drawing context before the surface is read.
    const CairoPtr cr(cairo_create(surface.get()));
    paint(cr.get(), size);
  }
  return GObjectPtr<GdkPixbuf>(gdk_pixbuf_get_from_surface(surface.get(), 0, 0, size, size));
}

}  // namespace

void set_window_icon(GtkWindow* window) {
  std::vector<GObjectPtr<GdkPixbuf>> icons;
  GListPtr list;
  for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
    icons.push_back(draw_icon(size));
    // Without release(), reset() would free the old head, which g_list_append returns again once
    // the list has an entry.
    list.reset(g_list_append(list.release(), icons.back().get()));
  }
  // The window keeps references of its own.
  gtk_window_set_icon_list(window, list.get());
}

}  // namespace shell
