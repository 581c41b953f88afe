/*
 * Converts a link frame between bytes and two UTF-8 fields. The encoding byte governs just the
 * description; the address is read and written as Latin-1 whatever that byte says.
 */
#include "WebFrame.h"

#include "../ErrConsts.h"
#include "../TextCodec.h"

namespace brantag::core {

void clsWeb_Frame::parseBytes(std::span<const std::uint8_t> a_bytes) {
  if (a_bytes.empty()) RaiseError(106, "Web_Frame::parseBytes");
  const std::uint8_t enc = a_bytes[0];
  const auto rest = a_bytes.subspan(1);
  const std::size_t term = FindTerminator(enc, rest);
  if (term == std::string::npos) {
    // No description terminator: the bytes serve as both fields.
    m_description = DecodeField(enc, rest);
    m_data = Latin1ToUtf8(rest);
  } else {
    m_description = DecodeField(enc, rest.first(term));
    m_description.push_back('\0');
    // The terminator's width depends on the description's encoding, so a two-byte one is skipped
    // whole before the address starts.
    m_data = DecodeStrings(kLatin1, rest.subspan(term + TerminatorWidth(enc)));
  }
  m_encoding = enc;
  KeepSourceBytes(a_bytes);
}

void clsWeb_Frame::Data(std::string_view a_sData) {
  std::string data = WithTerminator(a_sData);
  if (data == m_data) return;
  m_data = std::move(data);
  m_encoding = kLatin1;
  FieldsChanged();
}

void clsWeb_Frame::Description(std::string_view a_sDesc) {
  std::string desc = WithTerminator(a_sDesc);
  if (desc == m_description) return;
  m_description = std::move(desc);
  m_encoding = kLatin1;
  FieldsChanged();
}

void clsWeb_Frame::Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const {
  out.push_back(enc);
  EncodeStrings(enc, WithTerminator(m_description), out);  // a reader needs the terminator to find the next field
  // An address holds no characters beyond ISO-8859-1; others are percent-encoded.
  std::string address;
  // Works on UTF-8 bytes, so a euro sign (E2 82 AC) becomes "%E2%82%AC".
  for (char c : m_data) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      address.push_back(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      address.push_back('%');
      address.push_back(kHex[b >> 4]);
      address.push_back(kHex[b & 15]);
    }
  }
  // The escaped form is used just when some character is outside Latin-1. An address whose only
  // special character is é goes out unescaped, but next to a euro sign the é is escaped as well.
  EncodeStrings(kLatin1, FitsLatin1(m_data) ? std::string_view(m_data) : std::string_view(address), out);
}

// The address has no say here, since Render fits it into Latin-1 by itself.
bool clsWeb_Frame::TextFitsLatin1() const { return FitsLatin1(m_description); }

}  // namespace brantag::core
