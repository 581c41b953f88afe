// clsFrame: the interface every frame kind implements. Its own members do
// nothing (readers give "" or 0); FrameCommon holds what the kinds share.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "SourceBytes.h"

namespace brantag::core {

enum FrameKind : int { kKindNone = 0, kKindText = 1, kKindWeb = 2, kKindComment = 3, kKindOther = 4 };

class clsFrame {
 public:
  clsFrame() = default;
  clsFrame(const clsFrame&) = delete;
  clsFrame& operator=(const clsFrame&) = delete;
  virtual ~clsFrame() = default;

  virtual FrameKind Kind() const { return kKindNone; }

  virtual void FrameID(std::string_view /*a_sFrameID*/) {}
  virtual std::string FrameID() const { return {}; }
  virtual std::int32_t FrameSize() const { return 0; }
  virtual void setFlags(std::span<const std::uint8_t> /*a_flags*/) {}
  virtual std::array<std::uint8_t, 2> getFlags() const { return {0, 0}; }
  virtual void parseBytes(std::span<const std::uint8_t> /*a_bytes*/) {}
  // As parseBytes of head followed by tail. A kind that keeps its body as it
  // came keeps tail as a view into the bytes of owner (which hold it) instead
  // of a copy.
  virtual void parseBytes(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                          const SharedBytes& owner);
  // Sets the id from the four bytes of a frame header, as FrameID does from text.
  virtual void IdBytes(std::span<const std::uint8_t, 4> /*a_id*/) {}
  virtual void getBytes(std::vector<std::uint8_t>& a_bytes) const { a_bytes.clear(); }
  virtual std::uint8_t TextEncoding() const { return 0; }
  virtual void TextEncoding(std::uint8_t /*a_enc*/) {}
  virtual std::string Data() const { return {}; }
  virtual void Data(std::string_view /*a_sData*/) {}
  // Web and comment frames only.
  virtual std::string Description() const { return {}; }
  virtual void Description(std::string_view /*a_sDesc*/) {}
  // Comment frames only.
  virtual std::string Language() const { return {}; }
  virtual void Language(std::string_view /*a_sLang*/) {}

  // The four id bytes as they go into the frame header.
  virtual std::array<std::uint8_t, 4> IdBytes() const { return {' ', ' ', ' ', ' '}; }
  // True when the frame's text was decoded from a form that must be written
  // anew (for instance UTF-8 of an ID3v2.4 tag); the bytes read are then not reused.
  virtual void ForgetSourceBytes() {}
};

class FrameCommon : public clsFrame {
 public:
  void FrameID(std::string_view a_sFrameID) override;
  std::string FrameID() const override;
  std::int32_t FrameSize() const override;
  void setFlags(std::span<const std::uint8_t> a_flags) override;
  std::array<std::uint8_t, 2> getFlags() const override { return m_flags; }
  void getBytes(std::vector<std::uint8_t>& a_bytes) const override;
  std::uint8_t TextEncoding() const override;
  void TextEncoding(std::uint8_t a_enc) override;
  std::array<std::uint8_t, 4> IdBytes() const override { return m_id; }
  void IdBytes(std::span<const std::uint8_t, 4> a_id) override { std::copy(a_id.begin(), a_id.end(), m_id.begin()); }
  using clsFrame::parseBytes;
  // Without head, the body kept is a view into owner's bytes.
  void parseBytes(std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
                  const SharedBytes& owner) override;
  void ForgetSourceBytes() override;

 protected:
  // className names the frame in error sources, such as "Text_Frame".
  explicit FrameCommon(std::string_view className) : m_className(className) {}

  // Body from the fields, in the encoding the frame writes.
  virtual void Render(std::uint8_t enc, std::vector<std::uint8_t>& out) const = 0;
  virtual bool TextFitsLatin1() const = 0;
  std::uint8_t WriteEncoding() const;

  // Stores a parsed body; getBytes gives it back unchanged until a field changes.
  void KeepSourceBytes(std::span<const std::uint8_t> body);
  void FieldsChanged();
  static std::string WithTerminator(std::string_view text);

  std::string_view m_className;
  std::array<std::uint8_t, 4> m_id{' ', ' ', ' ', ' '};
  std::array<std::uint8_t, 2> m_flags{0, 0};
  std::uint8_t m_encoding = 0;
  SourceBytes m_source;
  bool m_sourceValid = false;
  const SharedBytes* m_parseOwner = nullptr;  // while parseBytes with an owner runs
};

}  // namespace brantag::core
