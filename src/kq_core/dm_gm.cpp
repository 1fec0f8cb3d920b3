#include "kq_core/dm_gm.h"

Tdm_gm::Tdm_gm(ui::TComponent* owner, host_api_t* api, std::vector<group_t>* groups,
               std::map<ustring, std::vector<int32_t>>* element_groups)
    : ui::TDataModule(owner), api_(api), groups_(groups), element_groups_(element_groups) {
  SetName(u"dm_gm");
}
