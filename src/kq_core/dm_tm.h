// Tdm_tm: reads and writes the template file (XML, root element "root" of type "TEMPLATE") as a
// file or a memory buffer. It holds a non-owning pointer to the core's templates.
#pragma once

#include <vector>

#include "host/host_abi.h"
#include "kq_core/records.h"
#include "ui/form.h"

class Tdm_tm : public ui::TDataModule {
 public:
  // REQUIRES: templates outlives the module (the core object owns both).
  Tdm_tm(ui::TComponent* owner, host_api_t* api, std::vector<template_t>* templates);

 private:
  host_api_t* api_;
  std::vector<template_t>* templates_;
};
