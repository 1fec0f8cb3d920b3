// Buttons drawn on their parent: TSpeedButton (a flat button showing its action's image, with a
// down state for grouped buttons) and the toolbar: TToolBar lays its TToolButtons (and separators)
// out from left to right and gives them its image list.
//
// A button linked to an action shows the action's Checked as Down; its click runs the action
// (which decides the check itself). An unlinked speed button with a group index toggles Down
// (AllowAllUp) or goes down and lets the others of its group up.
//
// Thread: the host's UI thread.
#pragma once

#include "ui/control.h"

namespace ui {

class TImageList;

class TSpeedButton : public TGraphicControl {
 public:
  explicit TSpeedButton(TComponent* owner);
  int GroupIndex = 0;
  bool AllowAllUp = false;
  bool Flat = true;
  bool Down() const { return down_; }
  void SetDown(bool down);
  // Images to draw the action's image from; null: the action list's images.
  TImageList* Images = nullptr;
  int ModalResult = 0;

  void Click() override;
  void ActionChanged(action_change what) override;
  void StateText(std::u16string& out) override;

 protected:
  std::u16string_view ClassName() const override { return u"TSpeedButton"; }
  void Paint(TCanvas& canvas) override;

 private:
  bool down_ = false;
};

enum class TToolButtonStyle { tbsButton, tbsSeparator, tbsCheck };

class TToolBar;

class TToolButton : public TGraphicControl {
 public:
  explicit TToolButton(TComponent* owner);
  TToolButtonStyle Style = TToolButtonStyle::tbsButton;
  int ImageIndex = -1;
  bool Down() const { return down_; }
  void SetDown(bool down);

  void ActionChanged(action_change what) override;
  void StateText(std::u16string& out) override;

 protected:
  std::u16string_view ClassName() const override { return u"TToolButton"; }
  void Paint(TCanvas& canvas) override;

 private:
  bool down_ = false;
};

class TToolBar : public TWinControl {
 public:
  explicit TToolBar(TComponent* owner);
  TImageList* Images = nullptr;
  int ButtonWidth = 23;
  int ButtonHeight = 22;
  // Places the buttons from left to right in the order they were added.
  void ArrangeButtons();

 protected:
  std::u16string_view ClassName() const override { return u"TToolBar"; }
  void Paint(TCanvas& canvas) override;
  void BoundsChanged() override;
};

// Draws a button face: the image centred when there is one, else the caption; sunken when down.
void draw_button_face(TCanvas& canvas, const TRect& rect, TImageList* images, int image_index,
                      const std::u16string& caption, bool down, bool enabled, bool flat);

}  // namespace ui
