/*
 * Builds the controls that the list windows and their editor frames share, and holds two pieces of
 * state for them. The first is a cache of drawn picture sets, keyed by icon table. The second is a
 * chain of live shared_texts scopes, through which shared_text serves repeated text look-ups. Each
 * control is created with new for a given owner, and usually a parent, and callers finish setting
 * it up. fold_frame and unfold_frame work as a pair: the height fold_frame returns is the one
 * unfold_frame needs to give the body back its size.
 */
#include "windows/window_parts.h"

#include <map>
#include <memory>
#include <string>
#include <utility>

#include "kq_core/report.h"

ui::TImageList* make_image_list(ui::TComponent* owner, const char16_t* name,
                                const std::vector<icon_rows_t>& icons) {
  // The icon tables live for the whole run; their pictures are drawn once and shared by every
  // list (a window with thousands of frames would otherwise draw them thousands of times).
  static std::map<const std::vector<icon_rows_t>*, std::shared_ptr<const ui::TImageList::image_set>>
      drawn;
  // The key is the table's address, not its contents, so each distinct table object gets its own
  // entry.
  auto& pictures = drawn[&icons];
  // Only the count is compared: a set is drawn when this table has none yet, or when its set holds
  // a different number of pictures than the table.
  if (pictures == nullptr || pictures->size() != icons.size()) {
    auto set = std::make_shared<ui::TImageList::image_set>();
    for (const icon_rows_t& icon : icons)
      set->push_back(ui::image_from_rows(icon.rows, icon.color));
    pictures = std::move(set);
  }
  auto* list = new ui::TImageList(owner);
  list->SetName(name);
  // Every list made from the same table holds the same shared picture set, so it is drawn once
  // however many lists use it.
  list->SetImages(pictures);
  return list;
}

ui::TAction* make_action(ui::TComponent* owner, ui::TActionList* list, const char16_t* name,
                         int image, bool enabled, ui::TNotifyEvent on_execute) {
  auto* a = new ui::TAction(owner);
  a->SetName(name);
  // The caption starts as the action's name; set_action_texts can replace it and the hint later.
  a->SetCaption(name);
  a->ImageIndex = image;
  a->SetEnabled(enabled);
  a->SetActionList(list);
  // An empty handler is not assigned, so the action keeps whatever OnExecute it had by default.
  if (on_execute) a->OnExecute = std::move(on_execute);
  return a;
}

void add_menu_items(ui::TComponent* owner, ui::TPopupMenu* menu,
                    std::initializer_list<named_action_t> items) {
  for (const auto& [name, a] : items) {
    auto* item = new ui::TMenuItem(owner);
    item->SetName(name);
    if (a != nullptr)
      item->SetAction(a);
    else
      item->Caption = u"-";
    // Items are appended in the table's order, so a second call adds after the first call's items.
    menu->Items().Add(item);
  }
}

ui::TToolBar* make_list_toolbar(ui::TForm* form, const char16_t* name, ui::TImageList* images,
                                ui::TPopupMenu* popup,
                                std::initializer_list<named_action_t> buttons) {
  auto* bar = new ui::TToolBar(form);
  bar->SetName(name);
  bar->SetParent(form);
  bar->SetAlign(ui::TAlign::alTop);
  bar->AlignWithMargins = true;
  bar->Margins = {2, 2, 2, 2};
  bar->SetHeight(22);
  bar->Images = images;
  bar->PopupMenu = popup;
  bar->ShowHint = true;
  for (const auto& [button_name, a] : buttons) {
    // Buttons are owned by the form, not by the bar, but are placed on the bar as their parent.
    auto* b = new ui::TToolButton(form);
    b->SetName(button_name);
    b->SetParent(bar);
    if (a != nullptr) {
      b->SetAction(a);
    } else {
      b->Style = ui::TToolButtonStyle::tbsSeparator;
      b->SetWidth(8);
    }
  }
  // Run once after every button exists, so the bar lays them out in table order.
  bar->ArrangeButtons();
  return bar;
}

ui::TScrollBox* make_frame_box(ui::TForm* form, ui::TPopupMenu* popup) {
  auto* box = new ui::TScrollBox(form);
  box->SetName(u"sb_main");
  box->SetParent(form);
  box->SetAlign(ui::TAlign::alClient);
  box->PopupMenu = popup;
  // Its range follows the frames, so that every frame can be scrolled to.
  box->AutoScroll = true;
  return box;
}

void place_over_view(ui::TForm* form, host_api_t* api) {
  form->SetWidth(600);
  form->SetHeight(600);
  RECT r{};
  host::get_view_rect(api, &r);
  // Centred horizontally over the view: for a view from 240 to 1840 and a 600 wide form, the left
  // edge is (240 + 1840 - 600) / 2 = 740.
  form->SetLeft((r.left + r.right - form->Width()) / 2);
  // The top edge is aligned with the view's top; the form's height is not fitted to the view.
  form->SetTop(r.top);
}

namespace {

// The innermost live shared_texts, or null.
shared_texts* active_texts = nullptr;

}  // namespace

// Links to the scope that was innermost before, so scopes form a stack through outer_.
shared_texts::shared_texts(host_api_t* api) : api_(api), outer_(active_texts) {
  active_texts = this;
}

shared_texts::~shared_texts() {
  // Restores the outer scope. Scopes must end in reverse order of creation, which stack-made
  // objects guarantee.
  active_texts = outer_;
}

// The text of the key `key` followed by `suffix`.
platform::ustring shared_text(host_api_t* api, std::string_view key, std::string_view suffix) {
  shared_texts* shared = active_texts;
  // Outside any scope, or when the innermost scope belongs to another api, each call reads the
  // host afresh and nothing is kept.
  if (shared == nullptr || shared->api_ != api) {
    std::string full(key);
    full += suffix;
    return kq::text(api, full.c_str());
  }
  // Each frame of a build passes the same literals in the same order: they are looked for by
  // where they lie, from the entry after the last one found.
  std::vector<shared_texts::entry>& texts = shared->texts_;
  for (size_t k = 0; k < texts.size(); ++k) {
    // The search wraps around from next_. With three entries and next_ = 2, it checks entries 2, 0
    // and 1 in that order.
    const size_t at = (shared->next_ + k) % texts.size();
    const shared_texts::entry& e = texts[at];
    // A match needs the same key and suffix pointers and the same lengths; an empty suffix passed
    // by frame_text only matches entries stored with one.
    if (e.key_at == key.data() && e.suffix_at == suffix.data() && e.key_size == key.size() &&
        e.key.size() == key.size() + suffix.size()) {
      // The next search begins just after this entry, so a frame asking in the same order finds
      // each text on the first try.
      shared->next_ = at + 1;
      return e.text;
    }
  }
  // The same key given from elsewhere.
  std::string full(key);
  full += suffix;
  // A key equal in text but passed from another place is served from the copy; no entry is added
  // for it, and next_ stays where it was.
  for (const shared_texts::entry& e : texts)
    if (e.key == full) return e.text;
  platform::ustring text = kq::text(api, full.c_str());
  // Stored with the caller's pointers, so the next caller passing the same literals is found by
  // position.
  shared->texts_.push_back({key.data(), suffix.data(), key.size(), std::move(full), text});
  return text;
}

platform::ustring frame_text(host_api_t* api, const char* key) {
  return shared_text(api, key, {});
}

void set_action_texts(host_api_t* api, std::initializer_list<action_text_t> texts) {
  for (const auto& [a, key] : texts) {
    // Both texts share one key: the hint is read from "<key>.hint" and the caption from
    // "<key>.caption".
    a->SetHint(shared_text(api, key, ".hint"));
    a->SetCaption(shared_text(api, key, ".caption"));
  }
}

void append_mode_to_caption(ui::TForm* form, const kq_core_t& core) {
  // A nonzero admin_mode picks the admin text; any other value picks the user text.
  form->SetCaption(form->Caption() + u" - " +
                   kq::text(core.api, core.admin_mode != 0 ? "trelvane.admin" : "trelvane.user"));
}

void apply_list_window_colors(ui::TForm* form, ui::TToolBar* toolbar, ui::TScrollBox* box,
                              host_api_t* api) {
  // The form and toolbar share colour 5 and the frame box takes colour 4; Invalidate makes the
  // form repaint with them.
  form->Color = static_cast<ui::TColor>(host::get_gui_color(api, 5));
  toolbar->Color = static_cast<ui::TColor>(host::get_gui_color(api, 5));
  box->Color = static_cast<ui::TColor>(host::get_gui_color(api, 4));
  form->Invalidate();
}

ui::TPanel* make_panel(ui::TComponent* owner, ui::TWinControl* parent, const char16_t* name,
                       ui::TAlign align, int height, ui::TBevelCut bevel) {
  auto* panel = new ui::TPanel(owner);
  panel->SetName(name);
  panel->SetParent(parent);
  panel->SetAlign(align);
  // A height of 0 or less leaves the panel's own height, which matters for panels whose alignment
  // sizes them.
  if (height > 0) panel->SetHeight(height);
  panel->BevelOuter = bevel;
  return panel;
}

ui::TSpeedButton* make_speed_button(ui::TComponent* owner, ui::TWinControl* parent,
                                    const char16_t* name, ui::TAction* action, int left) {
  auto* b = new ui::TSpeedButton(owner);
  b->SetName(name);
  b->SetParent(parent);
  // The button sits at the parent's top edge with a fixed 23 x 22 size; only its left position
  // varies.
  b->SetBounds(left, 0, 23, 22);
  b->SetAction(action);
  return b;
}

ui::TEdit* make_name_edit(ui::TComponent* owner, ui::TWinControl* parent, int left, int width) {
  auto* edit = new ui::TEdit(owner);
  edit->SetName(u"e_name");
  edit->SetParent(parent);
  edit->SetBounds(left, 4, width, 14);
  edit->BorderStyle = false;
  edit->Font.Name = u"Tahoma";
  edit->Font.Height = -11;
  edit->Font.Style = ui::fsBold;
  edit->CharCase = ui::TEditCharCase::ecUpperCase;
  edit->ShowHint = true;
  return edit;
}

void unfold_frame(const frame_fold_t& parts, int32_t kept_height) {
  // The height must be the one fold_frame returned, otherwise the body comes back at a different
  // size.
  parts.frame->SetHeight(kept_height);
  parts.sb_exp->SetVisible(false);
  parts.sb_clp->SetVisible(true);
  // A frame that has not made its body yet has only its header bar to show.
  if (parts.p_main != nullptr) parts.p_main->SetVisible(true);
}

int32_t fold_frame(const frame_fold_t& parts) {
  // The height is read before shrinking, so the caller keeps the full height for unfold_frame.
  const int32_t kept_height = parts.frame->Height();
  // The frame becomes exactly as tall as its header bar, so only the bar stays in view.
  parts.frame->SetHeight(parts.p_top->Height());
  parts.sb_exp->SetVisible(true);
  parts.sb_clp->SetVisible(false);
  if (parts.p_main != nullptr) parts.p_main->SetVisible(false);
  return kept_height;
}
