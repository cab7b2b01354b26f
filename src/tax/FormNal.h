#pragma once
#include "app/core/appform.h"

class TFormNal : public core::AppForm {
 public:
  TFormNal();

  dbf::Table* DoxTable;  // NAL_SUM.DBF
  dbf::Table* VchTable;  // SPS_VCH.DBF
  dbf::Table* TableUved;  // doc_vch.DBF

  void FormCreate();
};

extern TFormNal* FormNal;
