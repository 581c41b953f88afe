/*
 * Holds what the frame kinds share: id, flags, encoding and the choice between returning a body as
 * it was read and rendering it from the fields. KeepSourceBytes turns m_sourceValid on and
 * FieldsChanged turns it off; size, bytes and reported encoding all follow that flag, so they
 * agree with each other.
 */
#include "Frame.h"

#include "ErrConsts.h"
#include "TextCodec.h"

namespace brantag::core {

void clsFrame::parseBytes(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail, const SharedBytes&) {
  if (head.empty()) return parseBytes(tail);
  // The joined body dies on return, so a parser must copy what it keeps.
  std::vector<std::uint8_t> body;
  body.reserve(head.size() + tail.size());
  body.insert(body.end(), head.begin(), head.end());
  body.insert(body.end(), tail.begin(), tail.end());
  parseBytes(body);
}

void FrameCommon::FrameID(std::string_view a_sFrameID) {
  const std::u32string chars = Utf8ToCodePoints(a_sFrameID);
  bool valid = chars.size() == 4;
  // Counts code points, since an id byte above 0x7F takes two bytes in UTF-8. A rejected id leaves
  // m_id unchanged.
  for (char32_t c : chars) valid = valid && c <= 0xFF;
  if (!valid) RaiseError(102, std::string(m_className) + "::FrameID", {"%ID%"}, {a_sFrameID});
  for (std::size_t i = 0; i < 4; ++i) m_id[i] = static_cast<std::uint8_t>(chars[i]);
}

std::string FrameCommon::FrameID() const { return Latin1ToUtf8(m_id); }

void FrameCommon::setFlags(std::span<const std::uint8_t> a_flags) {
  if (a_flags.size() != 2) RaiseError(107, std::string(m_className) + "::setFlags");
  m_flags = {a_flags[0], a_flags[1]};
}

std::uint8_t FrameCommon::WriteEncoding() const {
  // Text that fits ISO-8859-1 goes out as such unless UTF-16 was asked for.
  if (m_encoding == kUtf16) return kUtf16;
  return TextFitsLatin1() ? kLatin1 : kUtf16;
}

std::uint8_t FrameCommon::TextEncoding() const { return m_sourceValid ? m_encoding : WriteEncoding(); }

void FrameCommon::TextEncoding(std::uint8_t a_enc) {
  // Both are compared because they can differ: with kLatin1 stored and text that does not fit it,
  // kUtf16 is reported, yet asking for kUtf16 must still be stored.
  if (a_enc == TextEncoding() && a_enc == m_encoding) return;
  m_encoding = a_enc;
  FieldsChanged();
}

std::int32_t FrameCommon::FrameSize() const {
  if (m_sourceValid) return static_cast<std::int32_t>(m_source.size());
  // Without kept bytes, each call renders the whole body just to measure it.
  std::vector<std::uint8_t> body;
  Render(WriteEncoding(), body);
  return static_cast<std::int32_t>(body.size());
}

void FrameCommon::getBytes(std::vector<std::uint8_t>& a_bytes) const {
  a_bytes.clear();
  if (m_sourceValid) {
    m_source.AppendTo(a_bytes);
    return;
  }
  Render(WriteEncoding(), a_bytes);
}

void FrameCommon::parseBytes(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                             const SharedBytes& owner) {
  if (!owner || !head.empty()) return clsFrame::parseBytes(head, tail, owner);
  // Hands the owner to KeepSourceBytes through the one-argument parse. Left set, it could dangle
  // and be used by a later parse, so both exits clear it.
  m_parseOwner = &owner;
  try {
    parseBytes(tail);
  } catch (...) {
    m_parseOwner = nullptr;
    throw;
  }
  m_parseOwner = nullptr;
}

void FrameCommon::KeepSourceBytes(std::span<const std::uint8_t> body) {
  if (m_parseOwner)
    m_source.Share({}, body, *m_parseOwner);
  else
    m_source.Assign(body);
  m_sourceValid = true;
}

void FrameCommon::FieldsChanged() {
  m_sourceValid = false;
  m_source.Clear();
}

void FrameCommon::ForgetSourceBytes() { FieldsChanged(); }

std::string FrameCommon::WithTerminator(std::string_view text) {
  std::string s(text);
  if (s.empty() || s.back() != '\0') s.push_back('\0');
  return s;
}

}  // namespace brantag::core
