#include "core/rate_side_files.h"

#include "core/rate_groups.h"
#include "platform/os/binary.h"
#include "platform/os/files.h"
#include "platform/text/strings.h"

namespace core {

double& RateSideValues::At(int i) {
  switch (i) {
    case 0: return Withheld;
    case 1: return Transferred;
    case 2: return OverWithheld;
    case 3: return NotWithheld;
    default: return Debt;
  }
}

std::string SideFileName(std::string_view tn, int group) {
  const RateGroup* g = RateGroupOf(group);
  if (!g || !g->sideFile) return "";
  const std::string number = tx::Trim(tn);
  if (!os::IsPlainName(number)) return "";
  return number + g->sideFile;
}

std::string EncodeSideValues(const RateSideValues& v) {
  os::BinaryWriter w;
  w.Double(v.Withheld);
  w.Double(v.Transferred);
  w.Double(v.OverWithheld);
  w.Double(v.NotWithheld);
  w.Double(v.Debt);
  return w.Take();
}

RateSideValues DecodeSideValues(std::string_view bytes) {
  RateSideValues v;
  for (int i = 0; i < 5; ++i) {
    const std::size_t at = static_cast<std::size_t>(i) * 8;
    if (at + 8 > bytes.size()) break;  // a short file: the rest stays 0
    v.At(i) = os::LoadDouble(bytes.data() + at);
  }
  return v;
}

}  // namespace core
