#include "V24Frames.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "FrameFactory.h"
#include "TextCodec.h"

namespace brantag::core {

namespace {

using Id = std::array<std::uint8_t, 4>;

bool Is(const Id& id, const char* s) { return std::memcmp(id.data(), s, 4) == 0; }

bool Has(const clsFrames::Container& frames, const char* id) {
  for (const auto& f : frames)
    if (Is(f->IdBytes(), id)) return true;
  return false;
}

// The strings of a text-bearing body (encoding byte first), terminators as NULs.
std::string Strings(const clsFrame& frame) {
  std::vector<std::uint8_t> body;
  frame.getBytes(body);
  if (body.empty()) return {};
  return DecodeStrings(body[0], std::span<const std::uint8_t>(body).subspan(1));
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t nul = text.find('\0', start);
    std::string piece = text.substr(start, nul == std::string::npos ? std::string::npos : nul - start);
    if (nul == std::string::npos) {
      if (!piece.empty()) out.push_back(std::move(piece));
      break;
    }
    out.push_back(std::move(piece));
    start = nul + 1;
  }
  return out;
}

// A frame with this id and text, NUL characters ending strings.
std::unique_ptr<clsFrame> MakeTextFrame(const char* id, const std::string& text) {
  std::vector<std::uint8_t> body;
  const std::uint8_t enc = FitsLatin1(text) ? kLatin1 : kUtf16;
  body.push_back(enc);
  EncodeStrings(enc, text, body);
  auto frame = NewFrame(GetFrameKind(std::string_view(id, 4)));
  frame->IdBytes(std::span<const std::uint8_t, 4>(reinterpret_cast<const std::uint8_t*>(id), 4));
  frame->parseBytes(body);
  return frame;
}

// The parts of an ID3v2.4 time stamp "yyyy[-MM[-dd[THH[:mm[:ss]]]]]" as
// digits; a part that is missing or malformed ends the list.
std::vector<std::string> TimeStampParts(const std::string& stamp) {
  static constexpr std::size_t kWidths[] = {4, 2, 2, 2, 2};
  static constexpr char kSeparators[] = {'\0', '-', '-', 'T', ':'};
  std::vector<std::string> parts;
  std::size_t p = 0;
  for (std::size_t i = 0; i < 5; ++i) {
    if (i > 0) {
      if (p >= stamp.size() || stamp[p] != kSeparators[i]) break;
      ++p;
    }
    if (p + kWidths[i] > stamp.size()) break;
    const std::string digits = stamp.substr(p, kWidths[i]);
    bool ok = true;
    for (char c : digits) ok = ok && c >= '0' && c <= '9';
    if (!ok) break;
    parts.push_back(digits);
    p += kWidths[i];
  }
  return parts;
}

std::string FirstValue(const clsFrame& frame) {
  const std::vector<std::string> values = Split(Strings(frame));
  std::string first = values.empty() ? std::string() : values.front();
  // Several values were joined with "/" when the frame was read.
  if (const auto slash = first.find('/'); slash != std::string::npos) first.resize(slash);
  return first;
}

}  // namespace

void ConvertV24FramesToV23(clsFrames& frames) {
  clsFrames::Container in = frames.TakeAll();
  clsFrames::Container out;
  out.reserve(in.size() + 3);
  std::optional<std::size_t> peoplePosition;
  std::string people;  // TIPL and TMCL pairs, each string ended by a NUL
  // Asked before the loop moves frames out.
  const bool hadIpls = Has(in, "IPLS");
  bool hadYear = Has(in, "TYER"), hadDate = Has(in, "TDAT"), hadTime = Has(in, "TIME"), hadOriginalYear = Has(in, "TORY");

  for (auto& frame : in) {
    const Id id = frame->IdBytes();
    if (Is(id, "TDRC")) {
      const std::vector<std::string> t = TimeStampParts(FirstValue(*frame));
      if (t.size() >= 1 && !hadYear) {
        out.push_back(MakeTextFrame("TYER", t[0]));
        hadYear = true;
      }
      if (t.size() >= 3 && !hadDate) {
        out.push_back(MakeTextFrame("TDAT", t[2] + t[1]));
        hadDate = true;
      }
      if (t.size() >= 5 && !hadTime) {
        out.push_back(MakeTextFrame("TIME", t[3] + t[4]));
        hadTime = true;
      }
    } else if (Is(id, "TDOR")) {
      const std::vector<std::string> t = TimeStampParts(FirstValue(*frame));
      if (t.size() >= 1 && !hadOriginalYear) {
        out.push_back(MakeTextFrame("TORY", t[0]));
        hadOriginalYear = true;
      }
    } else if (Is(id, "TIPL") || Is(id, "TMCL")) {
      if (hadIpls) continue;
      std::vector<std::string> list = Split(Strings(*frame));
      if (list.size() % 2 != 0) list.emplace_back();  // a role without its person
      for (const std::string& s : list) people.append(s).push_back('\0');
      if (!peoplePosition) peoplePosition = out.size();
    } else if (Is(id, "SEEK") || Is(id, "ASPI") || Is(id, "SIGN") || Is(id, "LINK")) {
      // offsets, signatures and a link layout that no longer hold in the rewritten tag
    } else {
      out.push_back(std::move(frame));
    }
  }
  if (peoplePosition && !people.empty())
    out.insert(out.begin() + static_cast<std::ptrdiff_t>(*peoplePosition), MakeTextFrame("IPLS", people));
  frames.Reserve(out.size());
  for (auto& frame : out) frames.Add(std::move(frame));
}

}  // namespace brantag::core
