#pragma once
// Owning holders for the GLib, GTK, Cairo and WebKit objects the window
// keeps or borrows for a while: each releases its reference (or frees its
// memory) once on every path out, so no path has to remember to.
//
//   GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
//   GErrorPtr error;
//   if (!g_app_info_launch_default_for_uri(uri, nullptr, out(error))) ... error->message ...

#include <cairo.h>
#include <glib-object.h>
#include <glib.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <memory>

namespace shell {

namespace glib_detail {
struct Unref {
  void operator()(gpointer object) const { g_object_unref(object); }
  void operator()(GError* error) const { g_error_free(error); }
  void operator()(gchar* text) const { g_free(text); }
  void operator()(GBytes* bytes) const { g_bytes_unref(bytes); }
  void operator()(GUri* uri) const { g_uri_unref(uri); }
  void operator()(GVariant* value) const { g_variant_unref(value); }
  void operator()(GList* list) const { g_list_free(list); }
  void operator()(SoupMessageHeaders* headers) const { soup_message_headers_unref(headers); }
  void operator()(WebKitApplicationInfo* info) const { webkit_application_info_unref(info); }
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
}  // namespace glib_detail

// One reference to a GObject (a web context, a stream, a request, ...).
template <class T>
using GObjectPtr = std::unique_ptr<T, glib_detail::Unref>;

using GErrorPtr = std::unique_ptr<GError, glib_detail::Unref>;
using GCharPtr = std::unique_ptr<gchar, glib_detail::Unref>;
using GBytesPtr = std::unique_ptr<GBytes, glib_detail::Unref>;
using GUriPtr = std::unique_ptr<GUri, glib_detail::Unref>;
using GVariantPtr = std::unique_ptr<GVariant, glib_detail::Unref>;
// The list cells only; what they point to belongs elsewhere.
using GListPtr = std::unique_ptr<GList, glib_detail::Unref>;
using SoupHeadersPtr = std::unique_ptr<SoupMessageHeaders, glib_detail::Unref>;
using WebKitAppInfoPtr = std::unique_ptr<WebKitApplicationInfo, glib_detail::Unref>;
using CairoPtr = std::unique_ptr<cairo_t, glib_detail::Unref>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, glib_detail::Unref>;

// Takes a new reference to `object` for a holder.
template <class T>
GObjectPtr<T> add_ref(T* object) {
  return GObjectPtr<T>(object ? static_cast<T*>(g_object_ref(object)) : nullptr);
}

// Lets a C function fill a holder through its out-parameter: the holder takes
// whatever the function left there once the call's full expression ends.
template <class Holder>
class OutParam {
 public:
  using Pointer = typename Holder::pointer;
  explicit OutParam(Holder& holder) : holder_(holder) {}
  ~OutParam() { holder_.reset(raw_); }
  OutParam(const OutParam&) = delete;
  OutParam& operator=(const OutParam&) = delete;
  operator Pointer*() { return &raw_; }

 private:
  Holder& holder_;
  Pointer raw_ = nullptr;
};

template <class Holder>
OutParam<Holder> out(Holder& holder) {
  return OutParam<Holder>(holder);
}

}  // namespace shell
