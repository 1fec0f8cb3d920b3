#include "kq_core/dm_tm.h"

Tdm_tm::Tdm_tm(ui::TComponent* owner, host_api_t* api, std::vector<template_t>* templates)
    : ui::TDataModule(owner), api_(api), templates_(templates) {
  SetName(u"dm_tm");
}
