// Drawing: pens, brushes, fonts and the recording canvas.
//
// TCanvas draws nothing itself: it records every operation with the pen, brush and font in force,
// in the coordinates of the control that drew (its client area starts at 0, 0). Tests assert on
// the record; the picture writer renders a whole window's records to a PNG. A canvas is cleared
// at the start of each paint of its control, so its record is always the control's last paint.
//
// Thread: the host's UI thread.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ui/types.h"

namespace ui {

enum class TPenStyle { psSolid, psClear };
enum class TBrushStyle { bsSolid, bsClear };

using TFontStyles = uint32_t;
inline constexpr TFontStyles fsBold = 1u << 0;
inline constexpr TFontStyles fsItalic = 1u << 1;
inline constexpr TFontStyles fsUnderline = 1u << 2;

struct TPen {
  TColor Color = clBlack;
  int Width = 1;
  TPenStyle Style = TPenStyle::psSolid;
  friend bool operator==(const TPen&, const TPen&) = default;
};

struct TBrush {
  TColor Color = clWhite;
  TBrushStyle Style = TBrushStyle::bsSolid;
  friend bool operator==(const TBrush&, const TBrush&) = default;
};

// Height is in pixels as the class library gives it: negative for the character height (-11 is
// 8 points at 96 dots per inch).
struct TFont {
  std::u16string Name = u"Tahoma";
  int Height = -11;
  TColor Color = clWindowText;
  TFontStyles Style = 0;
  friend bool operator==(const TFont&, const TFont&) = default;
};

// Pixels of an image, 0xAARRGGBB, row by row from the top.
struct pixel_image {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
};

enum class TTextAlign { left, center, right };

enum class canvas_op_kind {
  fill_rect,  // rect filled with the brush
  rectangle,  // rect outlined with the pen and filled with the brush (unless clear)
  line,       // from (rect.left, rect.top) to (rect.right, rect.bottom), the end point excluded
  text,       // text in rect, aligned; top at rect.top; fill_background: the brush fills rect
  image,      // image drawn with its top-left corner at (rect.left, rect.top)
};

struct canvas_op {
  canvas_op_kind kind = canvas_op_kind::fill_rect;
  TRect rect;
  TRect clip;  // what the op may touch, in the same coordinates
  TPen pen;
  TBrush brush;
  TFont font;
  std::u16string text;
  TTextAlign align = TTextAlign::left;
  bool fill_background = false;
  // Images: where the picture came from ("image list name", index) and its pixels.
  std::u16string source;
  int index = -1;
  bool enabled = true;
  std::shared_ptr<const pixel_image> picture;
};

class TCanvas {
 public:
  TPen Pen;
  TBrush Brush;
  TFont Font;

  void FillRect(const TRect& rect);
  void Rectangle(int left, int top, int right, int bottom);
  void Rectangle(const TRect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void MoveTo(int x, int y) { pen_pos_ = {x, y}; }
  // A line from the pen position to (x, y), which becomes the pen position.
  void LineTo(int x, int y);
  // The text with its top-left corner at (x, y), over the brush unless the brush is clear.
  void TextOut(int x, int y, const std::u16string& text);
  // Fills rect with the brush (unless clear), then the text at (x, y) clipped to rect.
  void TextRect(const TRect& rect, int x, int y, const std::u16string& text);
  // The text aligned in rect (top at rect.top), without filling anything.
  void DrawText(const TRect& rect, const std::u16string& text, TTextAlign align);
  void Draw(int x, int y, std::shared_ptr<const pixel_image> picture, std::u16string source,
            int index, bool enabled);

  // Width and height of a text in the current font: a fixed advance per character, so layout
  // does not depend on the fonts installed.
  int TextWidth(const std::u16string& text) const;
  int TextHeight(const std::u16string& text) const;

  // Where drawing may go; ops outside it are still recorded, with this clip.
  TRect ClipRect() const { return clip_; }
  void SetClipRect(const TRect& clip) { clip_ = clip; }

  const std::vector<canvas_op>& Ops() const { return ops_; }
  // Starts a new paint: the record is emptied; pen, brush and font keep their values.
  void Clear() { ops_.clear(); }
  // Appends another canvas's record moved by (dx, dy) and clipped to clip (already moved).
  void Append(const TCanvas& other, int dx, int dy, const TRect& clip);

 private:
  canvas_op make(canvas_op_kind kind, const TRect& rect) const;
  std::vector<canvas_op> ops_;
  TPoint pen_pos_;
  TRect clip_{-1000000, -1000000, 1000000, 1000000};
};

}  // namespace ui
