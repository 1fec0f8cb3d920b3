/*
 * Turns a control tree into a picture in two stages. compose gathers each control's recorded
 * canvas operations into one canvas, offset into root coordinates and clipped to its parents.
 * render_ops then replays that record with cairo onto an ARGB surface, whose rows are copied into
 * a pixel_image. Antialiasing is off, and lines and rectangles are placed on pixel centres, so
 * they land on whole pixels. Pixels are kept as cairo's 0xAARRGGBB words, while TColor has red in
 * its low byte, so set_color and pixel_color swap the byte order.
 */
#include "ui/picture.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "rtl/ustring.h"
#include "ui/control.h"

namespace ui {
namespace {

void set_color(cairo_t* cr, TColor c, double alpha = 1.0) {
  // Red is the low byte: 0x00FF8000 gives red 0, green 128/255 and blue 1.
  const uint32_t v = static_cast<uint32_t>(c);
  cairo_set_source_rgba(cr, (v & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0,
                        ((v >> 16) & 0xFF) / 255.0, alpha);
}

void clip_to(cairo_t* cr, const TRect& r) {
  // Each operation carries its own clip, so the previous clip is dropped before the new one is
  // set.
  cairo_reset_clip(cr);
  cairo_rectangle(cr, r.left, r.top, std::max(r.Width(), 0), std::max(r.Height(), 0));
  cairo_clip(cr);
}

void compose(TControl& c, TCanvas& out, int dx, int dy, const TRect& clip, bool root = false) {
  // The window itself is drawn even while hidden, so a picture can show any window.
  if (!c.Visible() && !root) return;
  // Paints afresh so the record matches the control's current state.
  c.PaintNow();
  // Each control's record is cut to its own bounds within the parent's client area.
  const TRect own = Bounds(dx, dy, c.Width(), c.Height()).Intersect(clip);
  out.Append(c.Canvas(), dx, dy, own);
  auto* w = dynamic_cast<TWinControl*>(&c);
  if (w == nullptr) return;
  // The children are seen through the client area; the scroll bars lie over the rest.
  const TRect client = Bounds(dx, dy, c.ClientWidth(), c.ClientHeight()).Intersect(own);
  // ChildOffset shifts all children alike before each child's own Left and Top are added.
  const TPoint off = w->ChildOffset();
  for (TControl* child : w->Controls())
    compose(*child, out, dx + off.x + child->Left(), dy + off.y + child->Top(), client);
  // Scroll bars are appended after the children so they cover them, clipped only to the control's
  // own bounds.
  if (c.VertScrollBarWidth() > 0 || c.HorzScrollBarHeight() > 0) {
    TCanvas bars;
    bars.SetClipRect(Bounds(0, 0, c.Width(), c.Height()));
    c.PaintScrollBars(bars);
    out.Append(bars, dx, dy, own);
  }
}

cairo_surface_t* surface_of(const pixel_image& img) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.width, img.height);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < img.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < img.width; ++x) {
      const uint32_t p = img.pixels[static_cast<size_t>(y) * img.width + x];
      const uint32_t a = p >> 24;
      // Cairo's ARGB32 stores premultiplied colour: a channel of 200 at alpha 128 becomes 200 *
      // 128 / 255 = 100.
      auto pre = [a](uint32_t ch) { return ch * a / 255; };
      row[x] =
          (a << 24) | (pre((p >> 16) & 0xFF) << 16) | (pre((p >> 8) & 0xFF) << 8) | pre(p & 0xFF);
    }
  }
  cairo_surface_mark_dirty(s);
  return s;
}

// Cairo and fontconfig keep font caches for the life of the process; they are given back at
// exit, so that leak checkers see only real leaks.
void release_font_caches() {
  cairo_debug_reset_static_data();
  FcFini();
}

void draw_text(cairo_t* cr, const canvas_op& op) {
  // A function-local static registers the cleanup once, on the first text drawn.
  static const bool registered = std::atexit(release_font_caches) == 0;
  (void)registered;
  const std::string text = platform::to_utf8(op.text);
  cairo_select_font_face(
      cr, "DejaVu Sans",
      (op.font.Style & fsItalic) ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
      (op.font.Style & fsBold) ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  // A zero font height falls back to size 11; negative and positive heights are used alike.
  const double size = std::abs(op.font.Height) > 0 ? std::abs(op.font.Height) : 11;
  cairo_set_font_size(cr, size);
  cairo_font_extents_t fe;
  cairo_font_extents(cr, &fe);
  cairo_text_extents_t te;
  cairo_text_extents(cr, text.c_str(), &te);
  double x = op.rect.left;
  // Alignment uses the text's advance width: centring 40 pixels of text in a 100-wide rect starts
  // it 30 pixels in.
  if (op.align == TTextAlign::center) x = op.rect.left + (op.rect.Width() - te.x_advance) / 2;
  if (op.align == TTextAlign::right) x = op.rect.right - te.x_advance;
  if (op.fill_background) {
    set_color(cr, op.brush.Color);
    cairo_rectangle(cr, x, op.rect.top, te.x_advance, fe.height);
    cairo_fill(cr);
  }
  set_color(cr, op.font.Color);
  // The baseline sits one rounded ascent below the rect's top, and x is floored, so text starts on
  // a whole pixel.
  cairo_move_to(cr, std::floor(x), op.rect.top + std::round(fe.ascent));
  cairo_show_text(cr, text.c_str());
  if (op.font.Style & fsUnderline) {
    cairo_set_line_width(cr, 1);
    cairo_move_to(cr, x, op.rect.top + fe.ascent + 1.5);
    cairo_rel_line_to(cr, te.x_advance, 0);
    cairo_stroke(cr);
  }
}

}  // namespace

void compose_window(TControl& root, TCanvas& out) {
  out.Clear();
  compose(root, out, 0, 0, Bounds(0, 0, root.Width(), root.Height()), true);
}

std::shared_ptr<pixel_image> render_ops(const TCanvas& canvas, int width, int height,
                                        TColor background) {
  // Sizes below 1 are raised to 1, so neither the surface nor the pixel_image is ever empty.
  width = std::max(width, 1);
  height = std::max(height, 1);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  set_color(cr, background);
  cairo_paint(cr);
  for (const canvas_op& op : canvas.Ops()) {
    clip_to(cr, op.clip);
    const TRect& r = op.rect;
    switch (op.kind) {
      case canvas_op_kind::fill_rect:
        set_color(cr, op.brush.Color);
        cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
        cairo_fill(cr);
        break;
      case canvas_op_kind::rectangle:
        if (op.brush.Style != TBrushStyle::bsClear) {
          set_color(cr, op.brush.Color);
          cairo_rectangle(cr, r.left, r.top, r.Width(), r.Height());
          cairo_fill(cr);
        }
        if (op.pen.Style != TPenStyle::psClear && r.Width() > 0 && r.Height() > 0) {
          set_color(cr, op.pen.Color);
          cairo_set_line_width(cr, 1);
          // The half-pixel offset puts a 1-pixel border on the rect's outermost rows and columns
          // of pixels.
          cairo_rectangle(cr, r.left + 0.5, r.top + 0.5, r.Width() - 1, r.Height() - 1);
          cairo_stroke(cr);
        }
        break;
      case canvas_op_kind::line: {
        if (op.pen.Style == TPenStyle::psClear) break;
        set_color(cr, op.pen.Color);
        cairo_set_line_width(cr, std::max(op.pen.Width, 1));
        // Pixel centres; the end point itself is not drawn.
        const double x0 = r.left + 0.5, y0 = r.top + 0.5, x1 = r.right + 0.5, y1 = r.bottom + 0.5;
        const double len = std::hypot(x1 - x0, y1 - y0);
        // A line shorter than half a pixel draws nothing, which also avoids dividing by a zero
        // length below.
        if (len < 0.5) break;
        // Both ends move back half a pixel along the line. From (0,0) to (4,0), x0 = 0.5 and x1 =
        // 4.5 become 0 and 4, and the butt cap covers pixels 0 to 3, leaving the end pixel out.
        cairo_move_to(cr, x0 - (x1 - x0) / len * 0.5, y0 - (y1 - y0) / len * 0.5);
        cairo_line_to(cr, x1 - (x1 - x0) / len * 0.5, y1 - (y1 - y0) / len * 0.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
        cairo_stroke(cr);
        break;
      }
      case canvas_op_kind::text:
        draw_text(cr, op);
        break;
      case canvas_op_kind::image:
        if (op.picture && op.picture->width > 0) {
          cairo_surface_t* img = surface_of(*op.picture);
          cairo_set_source_surface(cr, img, r.left, r.top);
          cairo_paint_with_alpha(cr, op.enabled ? 1.0 : 0.5);
          cairo_surface_destroy(img);
        }
        break;
    }
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);
  auto out = std::make_shared<pixel_image>();
  out->width = width;
  out->height = height;
  out->pixels.resize(static_cast<size_t>(width) * height);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  // Rows are copied one by one because cairo's stride may exceed width * 4 bytes.
  for (int y = 0; y < height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) out->pixels[static_cast<size_t>(y) * width + x] = row[x];
  }
  cairo_surface_destroy(surface);
  return out;
}

std::shared_ptr<pixel_image> render_window(TControl& root) {
  TCanvas canvas;
  compose_window(root, canvas);
  return render_ops(canvas, root.Width(), root.Height(), root.Color);
}

bool write_picture(TControl& root, const std::u16string& path) {
  const std::shared_ptr<pixel_image> img = render_window(root);
  cairo_surface_t* s = surface_of(*img);
  const std::string target = platform::to_utf8(path);
  const std::string temp = target + ".part";
  // The PNG goes to a .part file first and is renamed over the target only on success, so the
  // target is never left half-written. A failed write or rename removes the temporary file.
  const bool ok = cairo_surface_write_to_png(s, temp.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  if (!ok || std::rename(temp.c_str(), target.c_str()) != 0) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

std::shared_ptr<pixel_image> read_png(const std::u16string& path) {
  cairo_surface_t* s = cairo_image_surface_create_from_png(platform::to_utf8(path).c_str());
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto out = std::make_shared<pixel_image>();
  out->width = cairo_image_surface_get_width(s);
  out->height = cairo_image_surface_get_height(s);
  out->pixels.resize(static_cast<size_t>(out->width) * out->height);
  const unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < out->height; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
    for (int x = 0; x < out->width; ++x)
      out->pixels[static_cast<size_t>(y) * out->width + x] = row[x] | 0xFF000000u;
  }
  cairo_surface_destroy(s);
  return out;
}

TColor pixel_color(const pixel_image& image, int x, int y) {
  if (x < 0 || y < 0 || x >= image.width || y >= image.height) return -1;
  const uint32_t p = image.pixels[static_cast<size_t>(y) * image.width + x];
  // Swaps red and blue: a pixel 0xFF112233 gives TColor 0x332211.
  return static_cast<TColor>(((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF));
}

}  // namespace ui
