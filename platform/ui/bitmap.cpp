/*
 * Turns a bitmap's recorded canvas operations into pixels and keeps the numbered images of an
 * image list. TBitmap only stores a size and a TCanvas; Picture() replays the canvas record in
 * order onto a zeroed (transparent) pixel buffer, so a later operation overwrites an earlier one,
 * each clipped to its own recorded clip rect and to the image bounds. TImageList holds its images
 * in a shared vector that Add copies before appending, so lists handed the same set by SetImages
 * never see each other's additions.
 */
#include "ui/bitmap.h"

#include <algorithm>
#include <cstdlib>

namespace ui {
namespace {

// Reorders a 0x00BBGGRR colour into an opaque 0xAARRGGBB pixel: for example 0x0000FF becomes
// 0xFFFF0000.
uint32_t argb(TColor color) {
  const uint32_t c = static_cast<uint32_t>(color);
  return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// Writes into one image under one operation's clip rect; every write goes through put, so fills
// and lines never leave the buffer.
struct raster {
  pixel_image& img;
  TRect clip;
  void put(int x, int y, uint32_t p) {
    // A point outside either the clip or the image is dropped silently, which also covers negative
    // coordinates.
    if (!clip.Contains(x, y) || x < 0 || y < 0 || x >= img.width || y >= img.height) return;
    img.pixels[static_cast<size_t>(y) * img.width + x] = p;
  }
  void fill(const TRect& r, uint32_t p) {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) put(x, y, p);
  }
  // Bresenham; the end point is not drawn, as the system's LineTo.
  void line(int x0, int y0, int x1, int y1, uint32_t p) {
    // From (0,0) to (3,1): dx 3, dy -1, err 2; the loop puts (0,0), (1,0), (2,1) and stops on
    // reaching (3,1) without drawing it.
    const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
      put(x0, y0, p);
      const int e2 = 2 * err;
      if (e2 >= dy) {
        err += dy;
        x0 += sx;
      }
      if (e2 <= dx) {
        err += dx;
        y0 += sy;
      }
    }
  }
};

}  // namespace

// Negative sizes become 0; clearing the record leaves Picture() an empty transparent image of the
// new size.
void TBitmap::SetSize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  canvas_.Clear();
}

// A new image is built on each call, so the result does not follow later drawing on the canvas.
std::shared_ptr<const pixel_image> TBitmap::Picture() const {
  auto img = std::make_shared<pixel_image>();
  img->width = width_;
  img->height = height_;
  img->pixels.assign(static_cast<size_t>(width_) * height_, 0);
  for (const canvas_op& op : canvas_.Ops()) {
    raster r{*img, op.clip};
    switch (op.kind) {
      case canvas_op_kind::fill_rect:
        r.fill(op.rect, argb(op.brush.Color));
        break;
      case canvas_op_kind::rectangle: {
        // The fill uses the whole rect; the outline then goes on the pixels just inside its right
        // and bottom edges.
        if (op.brush.Style != TBrushStyle::bsClear) r.fill(op.rect, argb(op.brush.Color));
        if (op.pen.Style != TPenStyle::psClear) {
          const uint32_t p = argb(op.pen.Color);
          const TRect& q = op.rect;
          // Each side leaves out its end point, but the next side starts on it, so all four
          // corners are drawn.
          r.line(q.left, q.top, q.right - 1, q.top, p);
          r.line(q.right - 1, q.top, q.right - 1, q.bottom - 1, p);
          r.line(q.right - 1, q.bottom - 1, q.left, q.bottom - 1, p);
          r.line(q.left, q.bottom - 1, q.left, q.top, p);
        }
        break;
      }
      case canvas_op_kind::line:
        if (op.pen.Style != TPenStyle::psClear)
          r.line(op.rect.left, op.rect.top, op.rect.right, op.rect.bottom, argb(op.pen.Color));
        break;
      case canvas_op_kind::image:
        if (op.picture) {
          for (int y = 0; y < op.picture->height; ++y)
            for (int x = 0; x < op.picture->width; ++x) {
              const uint32_t p = op.picture->pixels[static_cast<size_t>(y) * op.picture->width + x];
              // Pixels with alpha 0 are skipped; any other pixel replaces the one below unblended.
              if ((p >> 24) != 0) r.put(op.rect.left + x, op.rect.top + y, p);
            }
        }
        break;
      // Text is recorded but has no pixels here.
      case canvas_op_kind::text:
        break;
    }
  }
  return img;
}

std::shared_ptr<const pixel_image> image_from_rows(const std::vector<std::string>& rows,
                                                   TColor color) {
  auto img = std::make_shared<pixel_image>();
  img->height = static_cast<int>(rows.size());
  // The image is as wide as its longest row; shorter rows stay transparent past their end.
  for (const std::string& row : rows)
    img->width = std::max(img->width, static_cast<int>(row.size()));
  img->pixels.assign(static_cast<size_t>(img->width) * img->height, 0);
  for (int y = 0; y < img->height; ++y)
    for (int x = 0; x < static_cast<int>(rows[y].size()); ++x)
      if (rows[y][x] == '#') img->pixels[static_cast<size_t>(y) * img->width + x] = argb(color);
  return img;
}

// The current set is copied, the image appended to the copy, and the copy installed.
int TImageList::Add(std::shared_ptr<const pixel_image> image) {
  auto own = images_ != nullptr ? std::make_shared<image_set>(*images_)
                                : std::make_shared<image_set>();
  own->push_back(std::move(image));
  images_ = std::move(own);
  // After the new set is installed, Count() - 1 is the new image's index.
  return Count() - 1;
}

std::shared_ptr<const pixel_image> TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return (*images_)[static_cast<size_t>(index)];
}

void TImageList::Draw(TCanvas& canvas, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  // The list's Name() and the index travel with the image into the canvas record.
  canvas.Draw(x, y, (*images_)[static_cast<size_t>(index)], Name(), index, enabled);
}

}  // namespace ui
