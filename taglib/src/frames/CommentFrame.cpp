/*
 * Turns the bytes of a comment frame into UTF-8 fields and back. parseBytes splits the body at the
 * description's terminator, the setters replace a field and report the change through
 * FieldsChanged, and Render writes the fields out in the encoding it is given.
 */
#include "CommentFrame.h"

#include "../ErrConsts.h"
#include "../TextCodec.h"

namespace brantag::core {

void clsComment_Frame::parseBytes(std::span<const std::uint8_t> a_bytes) {
  // One encoding byte, three language bytes and at least one byte of text.
  if (a_bytes.size() < 5) RaiseError(104, "Comment_Frame::parseBytes");
  const std::uint8_t enc = a_bytes[0];
  const auto rest = a_bytes.subspan(4);
  const std::size_t term = FindTerminator(enc, rest);
  if (term == std::string::npos) {
    m_description = DecodeField(enc, rest);
    m_data.clear();
  } else {
    // For Latin-1 text "Hi", NUL, "X", term is 2: the description becomes "Hi" plus a NUL, and the
    // text starts at offset 3.
    m_description = DecodeField(enc, rest.first(term));
    m_description.push_back('\0');
    m_data = DecodeStrings(enc, rest.subspan(term + TerminatorWidth(enc)));
  }
  m_language = {a_bytes[1], a_bytes[2], a_bytes[3]};
  m_encoding = enc;
  KeepSourceBytes(a_bytes);
}

void clsComment_Frame::Data(std::string_view a_sData) {
  std::string data = WithTerminator(a_sData);
  if (data == m_data) return;
  m_data = std::move(data);
  m_encoding = kLatin1;
  FieldsChanged();
}

void clsComment_Frame::Description(std::string_view a_sDesc) {
  std::string desc = WithTerminator(a_sDesc);
  if (desc == m_description) return;
  m_description = std::move(desc);
  m_encoding = kLatin1;
  FieldsChanged();
}

std::string clsComment_Frame::Language() const { return Latin1ToUtf8(m_language); }

void clsComment_Frame::Language(std::string_view a_sLang) {
  const std::u32string chars = Utf8ToCodePoints(a_sLang);
  std::array<std::uint8_t, 3> lang{' ', ' ', ' '};
  // Exactly three bytes result: "en" is padded to "en ", "deutsch" is cut to "deu", and a
  // character above 0xFF becomes '?'.
  for (std::size_t i = 0; i < 3 && i < chars.size(); ++i)
    lang[i] = chars[i] <= 0xFF ? static_cast<std::uint8_t>(chars[i]) : std::uint8_t{'?'};
  if (lang == m_language) return;
  m_language = lang;
  FieldsChanged();
}

void clsComment_Frame::Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const {
  out.push_back(enc);
  out.insert(out.end(), m_language.begin(), m_language.end());
  EncodeStrings(enc, WithTerminator(m_description), out);  // a reader needs the terminator to find the next field
  EncodeStrings(enc, m_data, out);
}

bool clsComment_Frame::TextFitsLatin1() const { return FitsLatin1(m_description) && FitsLatin1(m_data); }

}  // namespace brantag::core
