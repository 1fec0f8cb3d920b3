// Tdm_sm: the status database module. It owns the connection to the working status database,
// the queries over table statuses and every SQL statement the plug-in runs.
#pragma once

#include "host/host_abi.h"
#include "kq_core/records.h"
#include "ui/form.h"

class Tdm_sm : public ui::TDataModule {
 public:
  Tdm_sm(ui::TComponent* owner, host_api_t* api);
  ~Tdm_sm() override;

  // Closes the connection when it is open.
  void close_database();

 private:
  host_api_t* api_;
};
