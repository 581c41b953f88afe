#include "V22Frames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ErrConsts.h"
#include "FrameFactory.h"
#include "TextCodec.h"

namespace brantag::core {

namespace {

constexpr std::size_t kV22HeaderSize = 6;

// v2.2 ids and the v2.3 ids of the same frames with the same body layout.
// iTunes wrote its sort-order and compilation frames into v2.2 tags as well;
// they go to the v2.3 ids it uses there. Left out on purpose: CRM (encrypted
// meta frame, no v2.3 form), LNK (it names a three-letter id), PIC (its body
// is converted below) and anything unknown.
struct IdPair {
  char v22[4];
  char v23[5];
};
constexpr IdPair kIds[] = {
    {"BUF", "RBUF"}, {"CNT", "PCNT"}, {"COM", "COMM"}, {"CRA", "AENC"}, {"ETC", "ETCO"}, {"EQU", "EQUA"},
    {"GEO", "GEOB"}, {"IPL", "IPLS"}, {"MCI", "MCDI"}, {"MLL", "MLLT"}, {"POP", "POPM"}, {"REV", "RVRB"},
    {"RVA", "RVAD"}, {"SLT", "SYLT"}, {"STC", "SYTC"}, {"TAL", "TALB"}, {"TBP", "TBPM"}, {"TCM", "TCOM"},
    {"TCO", "TCON"}, {"TCR", "TCOP"}, {"TDA", "TDAT"}, {"TDY", "TDLY"}, {"TEN", "TENC"}, {"TFT", "TFLT"},
    {"TIM", "TIME"}, {"TKE", "TKEY"}, {"TLA", "TLAN"}, {"TLE", "TLEN"}, {"TMT", "TMED"}, {"TOA", "TOPE"},
    {"TOF", "TOFN"}, {"TOL", "TOLY"}, {"TOR", "TORY"}, {"TOT", "TOAL"}, {"TP1", "TPE1"}, {"TP2", "TPE2"},
    {"TP3", "TPE3"}, {"TP4", "TPE4"}, {"TPA", "TPOS"}, {"TPB", "TPUB"}, {"TRC", "TSRC"}, {"TRD", "TRDA"},
    {"TRK", "TRCK"}, {"TSI", "TSIZ"}, {"TSS", "TSSE"}, {"TT1", "TIT1"}, {"TT2", "TIT2"}, {"TT3", "TIT3"},
    {"TXT", "TEXT"}, {"TXX", "TXXX"}, {"TYE", "TYER"}, {"UFI", "UFID"}, {"ULT", "USLT"}, {"WAF", "WOAF"},
    {"WAR", "WOAR"}, {"WAS", "WOAS"}, {"WCM", "WCOM"}, {"WCP", "WCOP"}, {"WPB", "WPUB"}, {"WXX", "WXXX"},
    {"TCP", "TCMP"}, {"TS2", "TSO2"}, {"TSA", "TSOA"}, {"TSC", "TSOC"}, {"TSP", "TSOP"}, {"TST", "TSOT"},
};

std::optional<std::string_view> V23Id(const std::uint8_t* id) {
  for (const IdPair& p : kIds)
    if (std::memcmp(p.v22, id, 3) == 0) return std::string_view(p.v23, 4);
  if (std::memcmp(id, "PIC", 3) == 0) return std::string_view("APIC");
  return std::nullopt;
}

bool IsV22Id(const std::uint8_t* p) {
  for (int i = 0; i < 3; ++i)
    if (!((p[i] >= 'A' && p[i] <= 'Z') || (p[i] >= '0' && p[i] <= '9'))) return false;
  return true;
}

// PIC: encoding, a three-letter image format, picture type, description,
// data. APIC names the format by a MIME type ended by a zero byte instead:
// the bytes that replace the first four of the body.
std::optional<std::vector<std::uint8_t>> PictureHead(std::span<const std::uint8_t> pic) {
  if (pic.size() < 5) return std::nullopt;
  std::string format(reinterpret_cast<const char*>(pic.data() + 1), 3);
  std::string mime;
  if (format == "-->") {
    mime = format;  // the picture is a link; v2.3 marks it the same way
  } else {
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    format.erase(std::find(format.begin(), format.end(), '\0'), format.end());
    if (format == "jpg") format = "jpeg";
    mime = format.empty() ? std::string("image/") : "image/" + format;
  }
  std::vector<std::uint8_t> head;
  head.reserve(mime.size() + 2);
  head.push_back(pic[0]);
  head.insert(head.end(), mime.begin(), mime.end());
  head.push_back(0);
  return head;
}

}  // namespace

void ReadV22Frames(std::span<const std::uint8_t> body, clsFrames& frames, const SharedBytes& owner,
                   BodyGaps* gaps) {
  std::optional<TagError> firstError;
  std::size_t p = 0;
  while (body.size() - p >= kV22HeaderSize) {
    Need(gaps, p, kV22HeaderSize);
    const std::uint8_t* h = body.data() + p;
    if (!IsV22Id(h)) break;  // padding, or bytes that are no frame
    const std::size_t L = (std::size_t{h[3]} << 16) | (std::size_t{h[4]} << 8) | h[5];
    if (L > body.size() - p - kV22HeaderSize) {
      if (!firstError) firstError = TagError(kErrSubscript, "ID3v2::ReadTag", std::string(RuntimeMessage(kErrSubscript)));
      break;
    }
    const auto frameBody = body.subspan(p + kV22HeaderSize, L);
    p += kV22HeaderSize + L;
    const std::optional<std::string_view> id = V23Id(h);
    if (!id || L == 0) continue;
    if (gaps) {
      if (IsPictureFrameId(h, true) && gaps->Unread(p - L, L)) continue;
      gaps->Fill(p - L, L);
    }

    std::vector<std::uint8_t> head;
    std::span<const std::uint8_t> rest = frameBody;
    if (*id == "APIC") {
      auto picture = PictureHead(frameBody);
      if (!picture) continue;
      head = std::move(*picture);
      rest = frameBody.subspan(4);
    }
    FrameHeaderRecord record;
    std::memcpy(record.id.data(), id->data(), 4);
    FrameFromTag made = MakeFrameFromTag(3, false, record, rest, owner, head);
    if (made.error && !firstError) firstError = made.error;
    if (made.frame) frames.Add(std::move(made.frame));
  }
  if (firstError) throw *firstError;
}

}  // namespace brantag::core
