// Tdm_gm: reads and writes the group file (XML, root element "root" of type "GROUP") as a file
// or a memory buffer. It holds non-owning pointers to the core's groups and element index.
#pragma once

#include <map>
#include <vector>

#include "host/host_abi.h"
#include "kq_core/records.h"
#include "ui/form.h"

class Tdm_gm : public ui::TDataModule {
 public:
  // REQUIRES: groups and element_groups outlive the module (the core object owns all three).
  Tdm_gm(ui::TComponent* owner, host_api_t* api, std::vector<group_t>* groups,
         std::map<ustring, std::vector<int32_t>>* element_groups);

 private:
  host_api_t* api_;
  std::vector<group_t>* groups_;
  std::map<ustring, std::vector<int32_t>>* element_groups_;
};
