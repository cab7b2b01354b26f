// Costs of the window layer on a large account list: drawing one page of the grid (cell
// texts and the painting hook) and walking the table with data-aware controls bound to it.
#include <benchmark/benchmark.h>

#include "platform/vcl/vcl.h"

namespace {

class TBench : public vcl::Form {
 public:
  explicit TBench(int rows, int edits) : Form("Bench") {
    t.SetInMemory({{"TN", dbf::FieldType::Character, 8, 0},
                   {"FAM", dbf::FieldType::Character, 40, 0},
                   {"IMA", dbf::FieldType::Character, 40, 0},
                   {"PRIZ", dbf::FieldType::Logical, 1, 0},
                   {"SUMMA1", dbf::FieldType::Numeric, 12, 2}});
    t.Open();
    for (int i = 0; i < rows; ++i) {
      t.Append();
      t.FieldByName("TN").SetAsString(std::to_string(i));
      t.FieldByName("FAM").SetAsString("Иванов" + std::to_string(i % 97));
      t.FieldByName("IMA").SetAsString("Петр");
      t.FieldByName("PRIZ").SetAsBoolean(i % 3 == 0);
      t.FieldByName("SUMMA1").SetAsFloat(i * 10.5);
      t.Post();
    }
    t.First();
    ds = Add<vcl::DataSource>("DataSource1", &t);
    grid = Add<vcl::DBGrid>("DBGridEh1");
    grid->SetDataSource(ds);
    for (const char* f : {"TN", "FAM", "IMA", "SUMMA1"}) grid->AddColumn(f);
    grid->Columns().back().displayFormat = ",0.00";
    grid->OnGetCellParams = [](const vcl::GridRow& row, const vcl::GridColumn&,
                               vcl::CellParams& p) { p.bold = row.AsBoolean("PRIZ"); };
    for (int i = 0; i < edits; ++i) {
      auto* e = Add<vcl::DBEdit>("DBEdit" + std::to_string(i));
      e->SetDataSource(ds);
      e->SetDataField(i % 2 ? "FAM" : "TN");
    }
  }
  dbf::Table t{"AdsSpsLs"};
  vcl::DataSource* ds;
  vcl::DBGrid* grid;
};

// One screen of 40 rows by 4 columns, text and style of every cell.
void BM_GridPage(benchmark::State& state) {
  TBench f(static_cast<int>(state.range(0)), 0);
  std::int64_t top = f.grid->RowCount() / 2;
  for (auto _ : state) {
    for (std::int64_t r = top; r < top + 40; ++r) {
      for (int c = 0; c < 4; ++c) {
        benchmark::DoNotOptimize(f.grid->CellText(r, c));
        benchmark::DoNotOptimize(f.grid->CellStyle(r, c));
      }
    }
  }
}
BENCHMARK(BM_GridPage)->Arg(1000)->Arg(20000);

// A walk over every account with a grid and N data-aware edits following the table.
void BM_WalkWithBoundControls(benchmark::State& state) {
  TBench f(20000, static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (f.t.First(); !f.t.Eof(); f.t.Next()) benchmark::DoNotOptimize(f.t.RecNo());
  }
  state.SetItemsProcessed(state.iterations() * 20000);
}
BENCHMARK(BM_WalkWithBoundControls)->Arg(0)->Arg(10);

}  // namespace
