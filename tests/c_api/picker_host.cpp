// The part of the C test program that plays the status manager: a core with one template of
// three statuses, an owner window "frm_sm", and the picker, shown modally on request. Everything
// else the program does goes through the window system's C interface.
#include "picker_host.h"

#include <memory>
#include <vector>

#include "support/fake_host.h"
#include "windows/frm_st.h"

namespace {

struct host_t {
  kqtest::FakeHost fake;
  kq_core_t core{fake.api()};
  std::unique_ptr<ui::TForm> owner;
  Tfrm_st* picker = nullptr;
  std::vector<bool> bits;
};

host_t* host = nullptr;

}  // namespace

extern "C" {

void picker_host_start(void) {
  host = new host_t;
  host->fake.texts["st_frm.caption"] = u"Columns";
  for (const char* sub : {"date", "oper", "cont", "subc"})
    host->fake.texts[std::string("sts.") + sub] = platform::from_utf8(sub);
  host->core.templates.push_back(
      template_t{5, u"T", {{0x0000FF, u"A"}, {0x00FF00, u"B"}, {0xFF0000, u"C"}}});
  host->owner = std::make_unique<ui::TForm>(nullptr);
  host->owner->SetName(u"frm_sm");
  host->owner->SetBounds(0, 0, 600, 600);
  host->owner->Show();
  host->picker = new Tfrm_st(host->owner.get(), &host->core);
  host->bits.assign(13, true);
}

int picker_host_show(void) {
  host->picker->set_template(5, &host->bits);
  return host->picker->ShowModal();
}

int picker_host_bit(int r) {
  return r >= 0 && static_cast<size_t>(r) < host->bits.size() && host->bits[r] ? 1 : 0;
}

void picker_host_stop(void) {
  delete host;
  host = nullptr;
}

}  // extern "C"
