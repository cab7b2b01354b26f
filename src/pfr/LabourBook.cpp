#include "pfr/LabourBook.h"

#include <algorithm>

#include "core/layouts.h"
#include "platform/os/files.h"
#include "records/LabourBook.h"

namespace pfr {

namespace {

namespace fs = std::filesystem;

// A memory table of the labour-book window's layout, the form the file's codec works on.
std::unique_ptr<dbf::Table> EventTable() {
  auto t = std::make_unique<dbf::Table>("LabourEvents");
  t->SetInMemory(core::LayoutOf("TrdKng").fields);
  t->Open();
  return t;
}

LabourBookApplication FromRecords(const records::LabourBookApplication& a) {
  return {static_cast<double>(a.Date.Serial()), a.Present != 0, a.Withdrawn != 0};
}

records::LabourBookApplication ToRecords(const LabourBookApplication& a) {
  records::LabourBookApplication r;
  r.Date = tx::Date(static_cast<int>(a.date));
  r.Present = a.present ? 1 : 0;
  r.Withdrawn = a.withdrawn ? 1 : 0;
  return r;
}

}  // namespace

std::optional<fs::path> LabourBookPath(const fs::path& programDir, std::string_view tn) {
  return records::LabourBookPath(programDir, tn);
}

LabourBook ReadLabourBook(const fs::path& file) {
  LabourBook book;
  if (!os::FileExists(file)) return book;
  auto t = EventTable();
  records::LabourBookApplication paper, electronic;
  int count = 0;
  if (!records::DecodeLabourBook(os::ReadFile(file), *t, paper, electronic, count)) {
    book.readable = false;
    return book;
  }
  book.paper = FromRecords(paper);
  book.electronic = FromRecords(electronic);
  auto text = [&](const char* f) { return t->FieldByName(f).AsString(); };
  for (t->First(); !t->Eof(); t->Next()) {
    LabourEvent e;
    e.vid = t->FieldByName("VID").AsInteger();
    e.prSov = t->FieldByName("PR_SOV").AsBoolean();
    e.sved = text("SVED");
    e.dolg = text("DOLG");
    e.podr = text("PODR");
    e.uvol = text("UVOL");
    e.dn = t->FieldByName("DN").AsDate().Serial();
    e.dk = t->FieldByName("DK").AsDate().Serial();
    e.dokum = text("DOKUM");
    e.dataD = t->FieldByName("DATA_D").AsDate().Serial();
    e.nDoc = text("N_DOC");
    e.sDoc = text("S_DOC");
    e.dokUv = text("DOK_UV");
    e.stUvol = text("ST_UVOL");
    e.pnUvol = text("PN_UVOL");
    e.pdUvol = text("PD_UVOL");
    e.chUvol = text("CH_UVOL");
    e.stat = text("STAT");
    e.punkt = text("PUNKT");
    e.vidWork = text("VID_WORK");
    e.kdFnk = text("KD_FNK");
    e.pr = t->FieldByName("PR").AsBoolean();
    e.otm = t->FieldByName("OTM").AsBoolean();
    e.sever = text("SEVER");
    e.okz = text("OKZ");
    e.dlit = t->FieldByName("DLIT").AsInteger();
    book.events.push_back(std::move(e));
  }
  book.eventCount = static_cast<int>(book.events.size());
  std::stable_sort(book.events.begin(), book.events.end(), LabourEvent::Before);
  return book;
}

void WriteLabourBook(const fs::path& file, const LabourBook& book) {
  auto t = EventTable();
  for (const LabourEvent& e : book.events) {
    t->Append();
    auto set = [&](const char* f, const std::string& v) { t->FieldByName(f).SetAsString(v); };
    t->FieldByName("VID").SetAsInteger(e.vid);
    t->FieldByName("PR_SOV").SetAsBoolean(e.prSov);
    set("SVED", e.sved);
    set("DOLG", e.dolg);
    set("PODR", e.podr);
    set("UVOL", e.uvol);
    t->FieldByName("DN").SetAsDate(e.Date());
    t->FieldByName("DK").SetAsDate(tx::Date(static_cast<int>(e.dk)));
    set("DOKUM", e.dokum);
    t->FieldByName("DATA_D").SetAsDate(e.DocumentDate());
    set("N_DOC", e.nDoc);
    set("S_DOC", e.sDoc);
    set("DOK_UV", e.dokUv);
    set("ST_UVOL", e.stUvol);
    set("PN_UVOL", e.pnUvol);
    set("PD_UVOL", e.pdUvol);
    set("CH_UVOL", e.chUvol);
    set("STAT", e.stat);
    set("PUNKT", e.punkt);
    set("VID_WORK", e.vidWork);
    set("KD_FNK", e.kdFnk);
    t->FieldByName("PR").SetAsBoolean(e.pr);
    t->FieldByName("OTM").SetAsBoolean(e.otm);
    set("SEVER", e.sever);
    set("OKZ", e.okz);
    t->FieldByName("DLIT").SetAsInteger(e.dlit);
    t->Post();
  }
  os::CreateFolder(file.parent_path());
  os::WriteFile(file, records::EncodeLabourBook(*t, ToRecords(book.paper), ToRecords(book.electronic)));
}

}  // namespace pfr
