/*
 * Reads and writes a frame made of an encoding byte followed by text, which is held as UTF-8
 * between parseBytes and Render.
 */
#include "TextFrame.h"

#include "../ErrConsts.h"
#include "../TextCodec.h"

namespace brantag::core {

void clsText_Frame::parseBytes(std::span<const std::uint8_t> a_bytes) {
  if (a_bytes.empty()) RaiseError(105, "TextFrame::parseBytes");
  m_encoding = a_bytes[0];
  m_data = DecodeStrings(m_encoding, a_bytes.subspan(1));
  KeepSourceBytes(a_bytes);
}

void clsText_Frame::Data(std::string_view a_sData) {
  std::string data = WithTerminator(a_sData);
  // Setting the same text again changes nothing, so the encoding that was read stays.
  if (data == m_data) return;
  m_data = std::move(data);
  m_encoding = kLatin1;
  FieldsChanged();
}

void clsText_Frame::Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const {
  out.push_back(enc);
  EncodeStrings(enc, m_data, out);
}

bool clsText_Frame::TextFitsLatin1() const { return FitsLatin1(m_data); }

}  // namespace brantag::core
