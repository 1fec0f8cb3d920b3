// Building blocks the list windows (groups, templates) and their editor frames share: the image
// list drawn from icon rows, actions wired to a handler, popup menus and toolbars built from a
// table of (name, action) rows, the window's placement over the viewer's view, its texts and
// colours, and the folding of an editor frame to its header bar.
//
// Every control made here is owned by the given owner component; the callers keep the returned
// pointers as their own named members.
// Thread: the host's UI thread.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "host/host_functions.h"
#include "kq_core/kq_core.h"
#include "ui/actions.h"
#include "ui/bitmap.h"
#include "ui/buttons.h"
#include "ui/extctrls.h"
#include "ui/form.h"
#include "ui/menus.h"
#include "ui/stdctrls.h"
#include "windows/frame_list.h"
#include "windows/gm_icons.h"
#include "winsys/winsys.h"

// One row of a popup menu or toolbar table; no action makes a separator.
struct named_action_t {
  const char16_t* name;
  ui::TAction* action;
};

// One action's caption and hint, read from the texts "<key>.caption" and "<key>.hint".
struct action_text_t {
  ui::TAction* action;
  const char* key;
};

// An image list holding the given pictures in order.
ui::TImageList* make_image_list(ui::TComponent* owner, const char16_t* name,
                                const std::vector<icon_rows_t>& icons);

// An action of `list` captioned with its name; an empty handler leaves it without one.
ui::TAction* make_action(ui::TComponent* owner, ui::TActionList* list, const char16_t* name,
                         int image, bool enabled, ui::TNotifyEvent on_execute);

// Appends one menu item per row; a row without an action becomes a "-" separator.
void add_menu_items(ui::TComponent* owner, ui::TPopupMenu* menu,
                    std::initializer_list<named_action_t> items);

// The list window's toolbar along the top of `form`, with one button per row (a row without an
// action becomes an 8 pixel separator).
ui::TToolBar* make_list_toolbar(ui::TForm* form, const char16_t* name, ui::TImageList* images,
                                ui::TPopupMenu* popup,
                                std::initializer_list<named_action_t> buttons);

// The scroll box filling the rest of the list window, which holds the editor frames.
ui::TScrollBox* make_frame_box(ui::TForm* form, ui::TPopupMenu* popup);

// Sizes the window 600 x 600 and puts it at the top of the viewer's view, centred across it.
void place_over_view(ui::TForm* form, host_api_t* api);

// Sets each action's hint and caption; the controls linked to it take both over. The keys are
// literals: shared_texts (below) knows them by where they lie.
void set_action_texts(host_api_t* api, std::initializer_list<action_text_t> texts);

// The text of `key`, a literal as for set_action_texts, as kq::text reads it; while a
// shared_texts is alive, from its copy.
platform::ustring frame_text(host_api_t* api, const char* key);

// While one is alive, set_action_texts and frame_text read each text of its api from the host
// once and hand every later caller a copy: an import builds thousands of frames that all show
// the same captions and hints. Made on the stack around one build; scopes nest. The keys given
// to those functions are literals, known again by where they lie.
class shared_texts {
 public:
  explicit shared_texts(host_api_t* api);
  ~shared_texts();
  shared_texts(const shared_texts&) = delete;
  shared_texts& operator=(const shared_texts&) = delete;

  struct entry {
    // The caller's key and suffix as passed: the next frame passes the same literals.
    const char* key_at;
    const char* suffix_at;
    size_t key_size;
    std::string key;
    platform::ustring text;
  };

 private:
  host_api_t* api_;
  std::vector<entry> texts_;
  // Where the next look-up starts: the frames of a build ask for their texts in the same order.
  size_t next_ = 0;
  shared_texts* outer_;
  friend platform::ustring shared_text(host_api_t* api, std::string_view key,
                                       std::string_view suffix);
};

// Appends " - " and the name of the user's mode (admin or user) to the window's caption.
void append_mode_to_caption(ui::TForm* form, const kq_core_t& core);

// The viewer's colours for the list window: the form and toolbar in colour 5, the frame box in 4.
void apply_list_window_colors(ui::TForm* form, ui::TToolBar* toolbar, ui::TScrollBox* box,
                              host_api_t* api);

// A panel of `parent` with the given alignment and outer bevel; a height of 0 leaves its own.
ui::TPanel* make_panel(ui::TComponent* owner, ui::TWinControl* parent, const char16_t* name,
                       ui::TAlign align, int height, ui::TBevelCut bevel);

// A 23 x 22 speed button of `parent`, `left` pixels from its left edge, running `action`.
ui::TSpeedButton* make_speed_button(ui::TComponent* owner, ui::TWinControl* parent,
                                    const char16_t* name, ui::TAction* action, int left);

// The editor frame's name field on its header bar: borderless, bold, upper case, with a hint.
ui::TEdit* make_name_edit(ui::TComponent* owner, ui::TWinControl* parent, int left, int width);

// Adds a new editor frame for item i at the bottom of the window's frame box; the frame reports
// its edits to `window`. A width above 0 sizes the frame before its windows are made. The frame's
// header bar takes the focus unless `focus` is false.
template <class Frame>
Frame* add_frame(ui::TComponent* owner, ui::TScrollBox* box, winsys::HWND window, kq_core_t* core,
                 int32_t i, int width = 0, bool focus = true) {
  auto* frame = new Frame(owner);
  if (width > 0) frame->SetWidth(width);
  frame->SetName(frame_list<Frame>::frame_name(static_cast<size_t>(i)));
  frame->SetParent(box);
  // Below every frame made before it.
  frame->SetTop(1000000);
  frame->SetAlign(ui::TAlign::alTop);
  frame->init(window, core, i, focus);
  frame->SetVisible(true);
  return frame;
}

// Adds one editor frame for each of the items 0 .. count - 1 below the frames of the box, with
// the box's layout held. Every frame starts collapsed, as tall as the first; each later one is
// sized, before its windows are made, to the width the layout will give it, so that the layout
// only places it (an import builds thousands).
template <class Frame>
void add_frames(ui::TComponent* owner, ui::TScrollBox* box, winsys::HWND window, kq_core_t* core,
                int32_t count, frame_list<Frame>& frames) {
  ui::align_batch batch(box);
  const shared_texts texts(core->api);
  int width = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Each frame's header bar would take the focus from the one before: the last keeps it.
    Frame* frame = add_frame<Frame>(owner, box, window, core, i, width, i == count - 1);
    frames.append(frame);
    if (i == 0) {
      const ui::TMargins m = frame->AlignWithMargins ? frame->Margins : ui::TMargins{0, 0, 0, 0};
      const int more = (frame->Height() + m.Top + m.Bottom) * (count - 1);
      width = std::max(box->LaidOutClientWidth(more) - m.Left - m.Right, 0);
    }
  }
}

// The parts of an editor frame that fold: its header bar, the expand and collapse buttons on it
// and the body below it (null while the frame has not made its body yet).
struct frame_fold_t {
  ui::TFrame* frame;
  ui::TPanel* p_top;
  ui::TControl* sb_exp;
  ui::TControl* sb_clp;
  ui::TPanel* p_main;
};

// Shows the body again at the height it had when folded.
void unfold_frame(const frame_fold_t& parts, int32_t kept_height);
// Keeps the frame's height and shrinks it to its header bar; answers the height kept.
int32_t fold_frame(const frame_fold_t& parts);
