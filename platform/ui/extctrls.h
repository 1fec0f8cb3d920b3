// TScrollBox (a container whose children scroll) and TPaintBox (a rectangle drawn by its OnPaint
// handler).
//
// A scroll box's scroll bar positions are clamped to 0 .. Range − client size (0 when the range
// fits); its children are drawn and hit at their place minus the positions. A bar shows while
// it is Visible and its range exceeds the box (it then takes kScrollBarSize from the client
// area). With AutoScroll the ranges follow the children, as the class library's do: the
// vertical range reaches the lowest bottom of the children aligned to the top or placed freely
// (their bottom margin included) plus the heights of those aligned to the bottom; the
// horizontal range likewise with left, right and widths.
//
// Thread: the host's UI thread.
#pragma once

#include "ui/control.h"

namespace ui {

class TScrollBox;

class TControlScrollBar {
 public:
  TControlScrollBar(TScrollBox& box, bool horizontal) : box_(box), horizontal_(horizontal) {}
  int Position() const { return position_; }
  void SetPosition(int position);
  int Range() const { return range_; }
  void SetRange(int range);
  bool Visible = true;
  bool Smooth = false;
  bool Tracking = false;
  // The largest position: Range − the box's client size, at least 0.
  int MaxPosition() const;

 private:
  friend class TScrollBox;
  TScrollBox& box_;
  bool horizontal_;
  int position_ = 0;
  int range_ = 0;
};

class TScrollBox : public TWinControl {
 public:
  explicit TScrollBox(TComponent* owner);
  TControlScrollBar HorzScrollBar{*this, true};
  TControlScrollBar VertScrollBar{*this, false};
  bool AutoScroll = false;
  bool DoubleBuffered = false;

  TPoint ChildOffset() const override {
    return {-HorzScrollBar.Position(), -VertScrollBar.Position()};
  }
  void StateText(std::u16string& out) override;
  void ControlsChanged() override;
  // Shows or hides the bars for the ranges (after computing them from the children with
  // AutoScroll).
  void UpdateScrollBars();
  // The client width the box's layout gives its aligned children once `more_height` pixels of
  // top-aligned children are added to those it has (with AutoScroll a vertical bar then shows
  // when they are taller than the box). Code adding many children sizes them with it first.
  int LaidOutClientWidth(int more_height) const;

 protected:
  winsys::LRESULT WndProc(winsys::UINT message, winsys::WPARAM wparam,
                          winsys::LPARAM lparam) override;
  std::u16string_view ClassName() const override { return u"TScrollBox"; }
  void Paint(TCanvas& canvas) override;
  void BoundsChanged() override;
  void AlignStarting() override;
  scroll_info ScrollInfo(bool vertical) const override;

 private:
  // The ranges the aligned children take once laid out, from their sizes alone.
  void laid_out_ranges(int& vertical_range, int& horizontal_range, bool placed) const;
  // Which bars show for the given ranges.
  void bars_for(int vertical_range, int horizontal_range, bool& vertical, bool& horizontal) const;
  // Shows or hides the bars for the ranges as they stand.
  void show_bars();
  bool updating_bars_ = false;
};

class TPaintBox : public TGraphicControl {
 public:
  explicit TPaintBox(TComponent* owner) : TGraphicControl(owner) {}
  TNotifyEvent OnPaint;

 protected:
  std::u16string_view ClassName() const override { return u"TPaintBox"; }
  void Paint(TCanvas& canvas) override;
};

}  // namespace ui
