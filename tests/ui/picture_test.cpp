// Pictures of windows: the composed drawing of a form and its children, rendered to PNG.
#include "ui/picture.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"
#include "ui/bitmap.h"
#include "ui/extctrls.h"
#include "ui/stdctrls.h"
#include "ui_fixture.h"

namespace {

using namespace ui;

class PictureTest : public ui_test::UiTest {};

TEST_F(PictureTest, APictureShowsTheFormItsChildrenAtTheirPlacesAndTheirDrawing) {
  form->SetBounds(0, 0, 120, 80);
  form->Color = 0x00FF00;
  auto* panel = new TPanel(form);
  panel->SetParent(form);
  panel->BevelOuter = TBevelCut::bvNone;
  panel->Color = 0x0000FF;  // red
  panel->SetAlign(TAlign::alBottom);
  panel->SetHeight(20);
  auto* box = new TScrollBox(form);
  box->SetParent(form);
  box->SetBounds(0, 0, 60, 40);
  box->Color = 0xFFFFFF;
  box->HorzScrollBar.SetRange(200);
  box->HorzScrollBar.SetPosition(30);
  auto* paint = new TPaintBox(form);
  paint->SetParent(box);
  paint->SetBounds(40, 10, 80, 10);  // at x 10 in the box once scrolled by 30, past its edge
  paint->OnPaint = [paint](TObject*) {
    paint->Canvas().Brush.Color = 0xFF0000;  // blue
    paint->Canvas().FillRect({0, 0, 80, 10});
  };
  form->Show();
  kqtest::TempDir dir;
  const std::u16string file = dir.path("form.png");
  ASSERT_TRUE(write_picture(*form, file));
  const auto img = read_png(file);
  ASSERT_NE(img, nullptr);
  EXPECT_EQ(img->width, 120);
  EXPECT_EQ(img->height, 80);
  EXPECT_EQ(pixel_color(*img, 100, 70), 0x0000FF);  // the panel, aligned to the bottom
  EXPECT_EQ(panel->Top(), 60);
  EXPECT_EQ(pixel_color(*img, 100, 30), 0x00FF00);  // the form
  EXPECT_EQ(pixel_color(*img, 5, 5), 0xFFFFFF);     // the scroll box
  EXPECT_EQ(pixel_color(*img, 15, 15), 0xFF0000);   // the paint box, scrolled
  EXPECT_EQ(pixel_color(*img, 55, 15), 0xFF0000);   // clipped at the box's edge ...
  EXPECT_EQ(pixel_color(*img, 65, 15), 0x00FF00);   // ... not beyond
  // The window system's picture input gives the same file.
  const std::u16string again = dir.path("again.png");
  EXPECT_EQ(winsys::SendMessageW(form->Handle(), winsys::WM_KQ_WRITE_PNG, 0,
                                 reinterpret_cast<winsys::LPARAM>(&again)),
            1);
  EXPECT_NE(read_png(again), nullptr);
}

TEST(PictureFileTest, AnUnwritablePathFailsAndLeavesNoFile) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 10, 10);
  EXPECT_FALSE(write_picture(form, u"/nonexistent-folder/x.png"));
}

TEST(PictureFileTest, BitmapsRasteriseTheirRecordAndImagesDrawAtTheirPlace) {
  TBitmap bmp;
  bmp.SetSize(16, 16);
  bmp.Canvas().Pen.Color = 0x0000FF;
  bmp.Canvas().Brush.Color = 0x0000FF;
  bmp.Canvas().Rectangle(0, 0, 15, 15);
  const auto pic = bmp.Picture();
  EXPECT_EQ(pixel_color(*pic, 0, 0), 0x0000FF);
  EXPECT_EQ(pixel_color(*pic, 14, 14), 0x0000FF);
  EXPECT_EQ(pic->pixels[15 * 16 + 15] >> 24, 0u);  // outside the rectangle: transparent
  TCanvas canvas;
  TImageList images(nullptr);
  images.Add(bmp);
  images.Draw(canvas, 4, 2, 0);
  images.Draw(canvas, 4, 2, 7);  // no such image: nothing
  ASSERT_EQ(canvas.Ops().size(), 1u);
  const auto out = render_ops(canvas, 30, 30, 0xFFFFFF);
  EXPECT_EQ(pixel_color(*out, 4, 2), 0x0000FF);
  EXPECT_EQ(pixel_color(*out, 3, 2), 0xFFFFFF);
}

}  // namespace
