#include "kq_core/dm_sm.h"

Tdm_sm::Tdm_sm(ui::TComponent* owner, host_api_t* api) : ui::TDataModule(owner), api_(api) {
  SetName(u"dm_sm");
}

Tdm_sm::~Tdm_sm() = default;

void Tdm_sm::close_database() {}
