#include "tax/FormNal.h"

TFormNal* FormNal = nullptr;

TFormNal::TFormNal() : AppForm("FormNal", "") {
  DoxTable = AddTable("DoxTable");
  VchTable = AddTable("VchTable");
  TableUved = AddTable("TableUved");
  OnCreate = [this] { FormCreate(); };
}

void TFormNal::FormCreate() {
  core::OpenYearTable(*DoxTable, "NAL_SUM.DBF");
  core::OpenYearTable(*VchTable, "SPS_VCH.DBF");
  core::OpenYearTable(*TableUved, "doc_vch.DBF");
}
