// clsID3v2: the tag of one mp3 file, read, edited and written back.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Frames.h"

namespace brantag::core {

class TagSource;

class clsID3v2 {
 public:
  bool HasTag() const { return m_bHasTag; }
  void ReadTag(const std::string& a_sfile);
  // ReadTag from a file the caller has open: the same frames, except that
  // with skipPictures a picture (APIC, GEOB) whose body lies beyond what the
  // walk reads anyway is passed over unread and left out.
  void ReadTagFrom(TagSource& source, bool skipPictures);
  void WriteTag(const std::string& a_sfile, bool a_bIgnoreReadOnly = true);
  void RemoveTag(const std::string& a_sfile, bool a_bIgnoreReadOnly = true);
  std::string GetFrameValue(std::int32_t a_eFrameID) const;
  void SetFrameValue(std::int32_t a_eFrameID, std::string_view a_sData);
  // The language whose comment is shown first among several, and that a new comment gets.
  void CommentLanguage(std::string_view a_sLang) { m_commentLanguage = std::string(a_sLang.substr(0, 3)); }

  clsFrames& Frames() { return m_frames; }
  const clsFrames& Frames() const { return m_frames; }

  // Reads a tag from the bytes at the start of a file, as ReadTag does after
  // its file checks. Returns whether a readable tag was found. When owner is
  // given, fileStart lies inside its bytes and pictures are not copied out.
  static bool ParseTag(std::span<const std::uint8_t> fileStart, clsFrames& frames, const SharedBytes& owner = {});

 private:
  clsFrame* FirstTextFrame(std::string_view id) const;
  clsFrame* UserComment() const;

  clsFrames m_frames;
  bool m_bHasTag = false;
  std::string m_commentLanguage = "XXX";
  // Room for at least `size` bytes in m_buffer, the first `keep` of them kept.
  void ReserveBuffer(std::size_t size, std::size_t keep);

  // The bytes of the last tag read, which its frames point into; reused by
  // the next read when no frame holds them any more.
  std::shared_ptr<std::uint8_t[]> m_buffer;
  std::size_t m_capacity = 0;
};

}  // namespace brantag::core
