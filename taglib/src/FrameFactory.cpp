#include "FrameFactory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "core/GenreList.h"

#include "FrameCompression.h"
#include "ID3v2Enums.h"
#include "TextCodec.h"
#include "Unsynchronisation.h"
#include "frames/CommentFrame.h"
#include "frames/OtherFrame.h"
#include "frames/TextFrame.h"
#include "frames/WebFrame.h"

namespace brantag::core {

namespace {

constexpr std::string_view kFrameIds[] = {"TRCK", "TIT2", "TPE1", "TALB", "TYER", "TCON",
                                          "COMM", "TCOM", "TOPE", "TCOP", "WXXX", "TENC"};

bool Is(std::span<const std::uint8_t, 4> id, const char* s) { return std::memcmp(id.data(), s, 4) == 0; }

// ID3v2.4 frame flag bits.
constexpr std::uint8_t k4TagAlter = 0x40, k4FileAlter = 0x20, k4ReadOnly = 0x10;
constexpr std::uint8_t k4Grouping = 0x40, k4Compression = 0x08, k4Encryption = 0x04, k4Unsync = 0x02,
                       k4DataLength = 0x01;
// ID3v2.3 frame flag bits.
constexpr std::uint8_t k3TagAlter = 0x80, k3FileAlter = 0x40, k3ReadOnly = 0x20;
constexpr std::uint8_t k3Compression = 0x80, k3Encryption = 0x40, k3Grouping = 0x20;

// Strings in encodings 2 and 3 exist in ID3v2.4 only; re-encode them.
std::uint8_t V3Encoding(std::string_view text) { return FitsLatin1(text) ? kLatin1 : kUtf16; }

std::vector<std::string> SplitValues(const std::string& text);
std::string JoinValues(const std::vector<std::string>& values, std::size_t from = 0);

// Values of a run of strings (NUL characters between them); the terminator
// closing the last one adds no empty value.
std::vector<std::string> SplitValues(const std::string& text) {
  std::vector<std::string> values;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nul = text.find('\0', start);
    values.push_back(text.substr(start, nul == std::string::npos ? std::string::npos : nul - start));
    if (nul == std::string::npos) break;
    start = nul + 1;
  }
  return values;
}

// JoinValues(SplitValues(text)) without the pieces when the text holds one
// value, which is what nearly every frame holds.
std::string JoinedValues(std::string text) {
  const std::size_t nul = text.find('\0');
  if (nul == std::string::npos) return text;
  if (text.find_first_not_of('\0', nul) == std::string::npos) {
    text.resize(nul);
    return text;
  }
  return JoinValues(SplitValues(text));
}

std::string JoinValues(const std::vector<std::string>& values, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < values.size(); ++i) {
    if (values[i].empty()) continue;
    if (!out.empty()) out.push_back('/');
    out += values[i];
  }
  return out;
}

bool IsGenreNumber(const std::string& v) {
  bool number = !v.empty() && v.size() <= 3;
  for (char c : v) number = number && c >= '0' && c <= '9';
  return number && std::stoi(v) <= 255;
}

// The number of a genre of the ID3v1 list named by its name, letter case aside; -1 for none.
int GenreNumberOfName(std::string_view name) {
  for (int i = 0; i < kGenreCount; ++i) {
    const std::string_view known = kGenreNames[i];
    if (known.size() == name.size() &&
        std::equal(known.begin(), known.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return i;
  }
  return -1;
}

// ID3v2.4 names a numbered genre by its bare number ("17", "RX", "CR") and
// lists several genres as separate strings. ID3v2.3 has numbers in
// parentheses in front of at most one free text, and readers take a "/" in
// that text as part of the name. So when numbers are among the values, the
// names of numbered genres are written as numbers too, each genre once, and
// only names outside the list are left for the text: "Rock" + "17" +
// "Krautrock" becomes "(17)Krautrock". Without numbers the names stay as
// they were written, joined with "/".
std::string GenreForV3(const std::vector<std::string>& values) {
  const bool numbered = std::any_of(values.begin(), values.end(), [](const std::string& v) {
    return IsGenreNumber(v) || v == "RX" || v == "CR";
  });
  std::string refs;
  std::vector<std::string> names;
  for (const std::string& v : values) {
    std::string ref;
    if (IsGenreNumber(v))
      ref = "(" + std::to_string(std::stoi(v)) + ")";
    else if (v == "RX" || v == "CR")
      ref = "(" + v + ")";
    else if (const int n = numbered ? GenreNumberOfName(v) : -1; n >= 0)
      ref = "(" + std::to_string(n) + ")";
    else if (!v.empty())
      names.push_back(v);
    if (!ref.empty() && refs.find(ref) == std::string::npos) refs += ref;
  }
  std::string rest = JoinValues(names);
  if (!rest.empty() && rest.front() == '(') rest.insert(rest.begin(), '(');  // a text "(" is written "(("
  return refs + rest;
}

bool IsPeopleList(std::span<const std::uint8_t, 4> id) { return Is(id, "TIPL") || Is(id, "TMCL") || Is(id, "IPLS"); }

// Text-bearing frames of an ID3v2.4 tag made ID3v2.3 bodies: strings in an
// encoding v2.3 knows, and the several values a v2.4 text frame may hold
// joined with "/" into the one string v2.3 readers show. The new body is
// what is appended to `out`, then body from `restFrom` on (a picture stays
// where it is); false, with nothing appended, when the body stays as it is.
bool ReencodeV4Body(std::span<const std::uint8_t, 4> id, std::span<const std::uint8_t> body,
                    std::vector<std::uint8_t>& out, std::size_t& restFrom) {
  if (body.empty()) return false;
  const std::uint8_t enc = body[0];
  restFrom = body.size();
  if (id[0] == 'T' && !IsPeopleList(id)) {
    std::string decoded = DecodeStrings(enc, body.subspan(1));
    std::string text;
    if (Is(id, "TXXX")) {
      const std::size_t nul = decoded.find('\0');
      if (nul == std::string::npos) {
        text = decoded;
      } else {
        text = decoded.substr(0, nul + 1) + JoinValues(SplitValues(decoded.substr(nul + 1)));
      }
    } else if (Is(id, "TCON")) {
      text = GenreForV3(SplitValues(decoded));
    } else {
      text = JoinedValues(std::move(decoded));
    }
    const std::uint8_t to = V3Encoding(text);
    out.push_back(to);
    EncodeStrings(to, text, out);
  } else if (enc != kUtf16BE && enc != kUtf8) {
    return false;  // the other kinds need new bytes only for the encodings v2.3 lacks
  } else if (IsPeopleList(id) || Is(id, "USLT")) {
    const std::size_t skip = Is(id, "USLT") ? 4 : 1;  // encoding, language for USLT
    if (body.size() < skip) return false;
    const std::string text = DecodeStrings(enc, body.subspan(skip));
    const std::uint8_t to = V3Encoding(text);
    out.push_back(to);
    out.insert(out.end(), body.begin() + 1, body.begin() + static_cast<std::ptrdiff_t>(skip));
    EncodeStrings(to, text, out);
  } else if (Is(id, "APIC")) {
    // encoding, MIME type (ISO-8859-1), picture type, description, picture data
    const std::span<const std::uint8_t> b(body);
    const std::size_t mimeEnd = FindTerminator(kLatin1, b, 1);
    if (mimeEnd == std::string::npos || mimeEnd + 2 > b.size()) return false;
    const std::size_t descStart = mimeEnd + 2;
    const std::size_t descEnd = FindTerminator(enc, b, descStart);
    if (descEnd == std::string::npos) return false;
    std::string desc = DecodeField(enc, b.subspan(descStart, descEnd - descStart));
    desc.push_back('\0');
    const std::uint8_t to = V3Encoding(desc);
    out.push_back(to);
    out.insert(out.end(), b.begin() + 1, b.begin() + static_cast<std::ptrdiff_t>(descStart));
    EncodeStrings(to, desc, out);
    restFrom = descEnd + TerminatorWidth(enc);  // the picture
  } else {
    return false;
  }
  return true;
}

}  // namespace

FrameHeaderRecord ExtractFrameHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != 10) RaiseError(110, "ID3v2::ExtractFrameHeader");
  FrameHeaderRecord r;
  std::memcpy(r.id.data(), bytes.data(), 4);
  std::memcpy(r.size.data(), bytes.data() + 4, 4);
  std::memcpy(r.flags.data(), bytes.data() + 8, 2);
  return r;
}

std::string_view LookupFrameID(std::int32_t a_eFrameID) {
  if (a_eFrameID < 1 || a_eFrameID > 12)
    RaiseError(108, "ID3v2::LookupFrameID", {"%FRAMEID%"}, {std::to_string(a_eFrameID)});
  return kFrameIds[a_eFrameID - 1];
}

FrameKind GetFrameKind(std::span<const std::uint8_t, 4> id) {
  if (Is(id, "WXXX")) return kKindWeb;
  if (Is(id, "COMM")) return kKindComment;
  if (id[0] != 'T') return kKindOther;
  for (const char* t : {"TRCK", "TIT2", "TPE1", "TALB", "TYER", "TCON", "TCOM", "TOPE", "TCOP", "TENC"})
    if (Is(id, t)) return kKindText;
  return kKindOther;
}

FrameKind GetFrameKind(std::string_view id) {
  if (id.size() != 4) return kKindOther;
  std::array<std::uint8_t, 4> b{};
  std::memcpy(b.data(), id.data(), 4);
  return GetFrameKind(b);
}

std::unique_ptr<clsFrame> NewFrame(FrameKind kind) {
  switch (kind) {
    case kKindText: return std::make_unique<clsText_Frame>();
    case kKindWeb: return std::make_unique<clsWeb_Frame>();
    case kKindComment: return std::make_unique<clsComment_Frame>();
    case kKindOther: return std::make_unique<clsOther_Frame>();
    default: return std::make_unique<clsFrame>();
  }
}

FrameFromTag MakeFrameFromTag(std::uint8_t majorVersion, bool tagUnsynchronised, const FrameHeaderRecord& header,
                              std::span<const std::uint8_t> body, const SharedBytes& owner,
                              std::span<const std::uint8_t> head) {
  std::array<std::uint8_t, 2> flags = header.flags;
  // The frame's body is `lead` followed by `tail`; tail stays inside the
  // bytes of owner until something makes new bytes of it.
  std::vector<std::uint8_t> lead(head.begin(), head.end());
  std::span<const std::uint8_t> tail = body;
  bool tailShared = owner != nullptr;
  std::vector<std::uint8_t> data;  // resynchronised or inflated bytes
  bool fromV4 = majorVersion == 4;

  if (fromV4) {
    const std::uint8_t status = header.flags[0], format = header.flags[1];
    std::size_t pos = 0;
    std::optional<std::uint8_t> group, method;
    std::optional<std::uint32_t> dataLength;
    if (format & k4Grouping) {
      if (pos + 1 > body.size()) return {};
      group = body[pos++];
    }
    if (format & k4Encryption) {
      if (pos + 1 > body.size()) return {};
      method = body[pos++];
    }
    if (format & k4DataLength) {
      if (pos + 4 > body.size()) return {};
      dataLength = ReadSyncSafe(body.data() + pos);
      pos += 4;
    }
    std::span<const std::uint8_t> payload = body.subspan(pos);
    if ((format & k4Unsync) || tagUnsynchronised) {
      data = Resynchronise(payload);
      payload = data;
      tailShared = false;
    }

    bool compressed = format & k4Compression;
    // Inflated, the frame can be read and re-encoded like any other.
    if (compressed && !method && !group) {
      if (auto inflated = InflateFrameData(payload)) {
        data = std::move(*inflated);
        payload = data;
        tailShared = false;
        compressed = false;
      }
    }
    // ID3v2.3 needs the inflated size of a compressed frame; without one the
    // frame cannot be carried over.
    if (compressed && !dataLength) return {};

    flags[0] = static_cast<std::uint8_t>(((status & k4TagAlter) ? k3TagAlter : 0) |
                                         ((status & k4FileAlter) ? k3FileAlter : 0) |
                                         ((status & k4ReadOnly) ? k3ReadOnly : 0));
    flags[1] = static_cast<std::uint8_t>((compressed ? k3Compression : 0) | (method ? k3Encryption : 0) |
                                         (group ? k3Grouping : 0));
    // ID3v2.3 order of the additions: inflated size, encryption method, group.
    lead.clear();
    if (compressed) {
      lead.resize(4);
      WriteUInt32BE(*dataLength, lead.data());
    }
    if (method) lead.push_back(*method);
    if (group) lead.push_back(*group);
    std::size_t restFrom = 0;
    if (flags[1] == 0 && ReencodeV4Body(header.id, payload, lead, restFrom)) payload = payload.subspan(restFrom);
    tail = payload;
  }

  FrameKind kind = GetFrameKind(header.id);
  // Kinds the library reads parse one run of bytes; their bodies are short.
  std::vector<std::uint8_t> whole;
  auto contiguous = [&]() -> std::span<const std::uint8_t> {
    if (lead.empty()) return tail;
    if (tail.empty()) return lead;
    if (whole.empty()) {
      whole.reserve(lead.size() + tail.size());
      whole.insert(whole.end(), lead.begin(), lead.end());
      whole.insert(whole.end(), tail.begin(), tail.end());
    }
    return whole;
  };
  // A compressed frame of a kind the library reads is inflated, so that its
  // text is seen and an edit replaces it; after its 4-byte inflated size
  // comes the zlib stream. Other compressed frames stay as they are.
  if (!fromV4 && kind != kKindOther && flags[1] == k3Compression && contiguous().size() > 4) {
    if (auto inflated = InflateFrameData(contiguous().subspan(4))) {
      data = std::move(*inflated);
      lead.clear();
      tail = data;
      tailShared = false;
      flags[1] = 0;
    }
  }
  // Compressed, encrypted or grouped bodies are not text we could read.
  if ((flags[1] & (k3Compression | k3Encryption | k3Grouping)) != 0) kind = kKindOther;

  const SharedBytes& share = tailShared ? owner : SharedBytes();
  FrameFromTag result;
  auto frame = NewFrame(kind);
  frame->IdBytes(header.id);
  frame->setFlags(flags);
  try {
    if (kind == kKindOther || lead.empty()) {
      frame->parseBytes(lead, tail, share);
      if (fromV4 && kind != kKindOther && tail[0] != kLatin1 && tail[0] != kUtf16) frame->ForgetSourceBytes();
    } else {
      const auto bytes = contiguous();
      frame->parseBytes(bytes);
      if (fromV4 && bytes[0] != kLatin1 && bytes[0] != kUtf16) frame->ForgetSourceBytes();
    }
  } catch (const TagError& e) {
    // Kept as it came so that a write gives it back; the failure is reported.
    result.error = e;
    frame = NewFrame(kKindOther);
    frame->IdBytes(header.id);
    frame->setFlags(flags);
    frame->parseBytes(lead, tail, share);
  }
  result.frame = std::move(frame);
  return result;
}

}  // namespace brantag::core
