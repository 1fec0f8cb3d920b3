// TBitmap (an image in memory that can be drawn on) and TImageList (numbered images of one size,
// drawn onto a canvas by index).
//
// A bitmap's canvas records like any canvas; Picture() rasterises the record (fills, rectangles
// and lines; no text) into pixels. Images are 0xAARRGGBB; transparent where alpha is 0.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/component.h"
#include "ui/graphics.h"

namespace ui {

class TBitmap : public TObject {
 public:
  TBitmap() = default;
  int Width() const { return width_; }
  int Height() const { return height_; }
  // A new size empties the picture (transparent) and its record.
  void SetSize(int width, int height);

  TCanvas& Canvas() { return canvas_; }
  // The pixels: the record rasterised over a transparent background.
  std::shared_ptr<const pixel_image> Picture() const;

 private:
  int width_ = 0;
  int height_ = 0;
  TCanvas canvas_;
};

// An image made from rows of characters: '#' is `color` (0x00BBGGRR), any other is transparent.
std::shared_ptr<const pixel_image> image_from_rows(const std::vector<std::string>& rows,
                                                   TColor color);

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner) : TComponent(owner) {}
  int Width = 16;
  int Height = 16;

  using image_set = std::vector<std::shared_ptr<const pixel_image>>;

  int Count() const { return images_ != nullptr ? static_cast<int>(images_->size()) : 0; }
  // Appends the image; returns its index.
  int Add(std::shared_ptr<const pixel_image> image);
  // Takes the given images in place of its own; lists given one set share it (an Add to one of
  // them copies the set first).
  void SetImages(std::shared_ptr<const image_set> images) { images_ = std::move(images); }
  int Add(const TBitmap& bitmap) { return Add(bitmap.Picture()); }
  std::shared_ptr<const pixel_image> Image(int index) const;
  // Draws image `index` with its top-left corner at (x, y); an index out of range draws nothing.
  void Draw(TCanvas& canvas, int x, int y, int index, bool enabled = true) const;

 private:
  std::shared_ptr<const image_set> images_;
};

}  // namespace ui
