// A title engine that draws nothing and reports every call; it only writes the
// last pixel of its canvas back as it finds it, as an engine drawing there
// would write it, so that a buffer smaller than that canvas faults. Its records are
// larger than the fields the host knows, as a real engine's may be, and start
// filled with a byte pattern, so a test sees which bytes the host wrote.
#include <cstdint>
#include <cstring>
#include <memory>

#include "call_record.h"
#include "orvel_title_engine.h"

using namespace orvel;

namespace {

// Every record of this engine, whatever fields the host knows of it.
struct Record {
  // Get writes and Set reads all 256 bytes through the host's pointer, so the host's buffer must
  // be at least this large, however few fields it uses.
  unsigned char bytes[256];
};

// Byte i holds seed + i, wrapped to 8 bits: with seed 0x10, byte 0 is 0x10, byte 239 is 0xFF and
// byte 240 is 0x00. Neighbouring bytes always differ, so a shifted copy is noticed as well as an
// overwritten one.
Record Patterned(unsigned char seed) {
  Record record;
  for (std::size_t i = 0; i < sizeof record.bytes; ++i) record.bytes[i] = static_cast<unsigned char>(seed + i);
  return record;
}

class RecordingEngine final : public TitleHost {
 public:
  HRESULT PreTextSecond() override { return Plain(0, "PreTextSecond"); }
  HRESULT Unused1() override { return Plain(1, "Unused1"); }
  HRESULT PreTextFirst() override { return Plain(2, "PreTextFirst"); }
  HRESULT SetTitleText(TitleZero a, TitleZero b, const OrvelWideChar* text) override {
    OrvelCallRecord record = Base(3, "SetTitleText");
    record.arguments[0] = a;
    record.arguments[1] = b;
    record.text = text;
    OrvelSendCallRecord(record);
    return S_OK;
  }
  HRESULT Unused4() override { return Plain(4, "Unused4"); }
  HRESULT SetFontInfo(const TitleFontInfo* r) override { return Set(5, "SetFontInfo", font_, r); }
  HRESULT SetFaceInfo(const TitleFaceInfo* r) override { return Set(6, "SetFaceInfo", face_, r); }
  HRESULT SetBorderInfo(const TitleBorderInfo* r) override { return Set(7, "SetBorderInfo", border_, r); }
  HRESULT SetShadowInfo(const TitleShadowInfo* r) override { return Set(8, "SetShadowInfo", shadow_, r); }
  HRESULT SetAspectInfo(const TitleAspectInfo* r) override { return Set(9, "SetAspectInfo", aspect_, r); }
  HRESULT SetParagraphInfo(const TitleParagraphInfo* r) override { return Set(10, "SetParagraphInfo", paragraph_, r); }
  HRESULT SetPositionInfo(const TitlePositionInfo* r) override { return Set(11, "SetPositionInfo", position_, r); }
  HRESULT SetCanvasInfo(const TitleCanvasInfo* r) override { return Set(12, "SetCanvasInfo", canvas_, r); }
  HRESULT GetFontInfo(TitleZero a, TitleZero b, TitleFontInfo* r) override {
    return Get(13, "GetFontInfo", a, b, font_, r);
  }
  HRESULT GetFaceInfo(TitleZero a, TitleZero b, TitleFaceInfo* r) override {
    return Get(14, "GetFaceInfo", a, b, face_, r);
  }
  HRESULT GetBorderInfo(TitleZero a, TitleZero b, TitleBorderInfo* r) override {
    return Get(15, "GetBorderInfo", a, b, border_, r);
  }
  HRESULT GetShadowInfo(TitleZero a, TitleZero b, TitleShadowInfo* r) override {
    return Get(16, "GetShadowInfo", a, b, shadow_, r);
  }
  HRESULT GetAspectInfo(TitleZero a, TitleZero b, TitleAspectInfo* r) override {
    return Get(17, "GetAspectInfo", a, b, aspect_, r);
  }
  HRESULT GetParagraphInfo(TitleZero a, TitleZero b, TitleParagraphInfo* r) override {
    return Get(18, "GetParagraphInfo", a, b, paragraph_, r);
  }
  HRESULT GetPositionInfo(TitleZero a, TitlePositionInfo* r) override {
    return Get(19, "GetPositionInfo", a, 0, position_, r);
  }
  HRESULT GetCanvasInfo(TitleCanvasInfo* r) override { return Get(20, "GetCanvasInfo", 0, 0, canvas_, r); }
  HRESULT Unused21() override { return Plain(21, "Unused21"); }
  HRESULT Unused22() override { return Plain(22, "Unused22"); }
  HRESULT Unused23() override { return Plain(23, "Unused23"); }
  HRESULT Unused24() override { return Plain(24, "Unused24"); }
  HRESULT Unused25() override { return Plain(25, "Unused25"); }
  HRESULT Unused26() override { return Plain(26, "Unused26"); }
  HRESULT Unused27() override { return Plain(27, "Unused27"); }
  HRESULT Unused28() override { return Plain(28, "Unused28"); }
  HRESULT Unused29() override { return Plain(29, "Unused29"); }
  HRESULT Unused30() override { return Plain(30, "Unused30"); }
  HRESULT Unused31() override { return Plain(31, "Unused31"); }
  HRESULT Unused32() override { return Plain(32, "Unused32"); }
  HRESULT Unused33() override { return Plain(33, "Unused33"); }
  HRESULT Unused34() override { return Plain(34, "Unused34"); }
  HRESULT Unused35() override { return Plain(35, "Unused35"); }
  HRESULT RenderToBuffer(std::uint32_t* pixels, float scale) override {
    OrvelCallRecord record = Base(36, "RenderToBuffer");
    record.pixels = pixels;
    record.scale = scale;
    OrvelSendCallRecord(record);
    std::int32_t width, height;
    std::memcpy(&width, canvas_.bytes + 20, sizeof width);
    std::memcpy(&height, canvas_.bytes + 24, sizeof height);
    const std::int64_t count = std::int64_t{width} * height;
    if (pixels != nullptr && width > 0 && height > 0 && count <= INT32_MAX) {
      volatile std::uint32_t* last = pixels + (count - 1);
      *last = *last;
    }
    return S_OK;
  }

 private:
  // Starts from a zeroed record, so fields that do not apply to a call reach the sink as null or
  // zero.
  OrvelCallRecord Base(int position, const char* name) const {
    OrvelCallRecord record{};
    record.engine = this;
    record.position = position;
    record.name = name;
    return record;
  }

  HRESULT Plain(int position, const char* name) {
    OrvelSendCallRecord(Base(position, name));
    return S_OK;
  }

  // Copies the stored record out first and then reports the host's buffer, so the sink sees the
  // bytes as the host receives them.
  HRESULT Get(int position, const char* name, TitleZero a, TitleZero b, const Record& state, void* out) {
    std::memcpy(out, &state, sizeof state);
    OrvelCallRecord record = Base(position, name);
    record.arguments[0] = a;
    record.arguments[1] = b;
    record.record = out;
    record.record_size = sizeof state;
    OrvelSendCallRecord(record);
    return S_OK;
  }

  // Stores the host's bytes whole, so a later Get returns what the last Set passed, including
  // bytes the host never touched. If the host reads the font record and changes only its first 4
  // bytes, byte 4 still arrives as 0x14.
  HRESULT Set(int position, const char* name, Record& state, const void* in) {
    std::memcpy(&state, in, sizeof state);
    OrvelCallRecord record = Base(position, name);
    record.record = in;
    record.record_size = sizeof state;
    OrvelSendCallRecord(record);
    return S_OK;
  }

  // The seeds are 0x10 apart, so the same offset holds a different value in each record: byte 4 is
  // 0x24 in the face and 0x34 in the border. Bytes from one kind of record passed to another
  // setter therefore stand out.
  Record font_ = Patterned(0x10);
  Record face_ = Patterned(0x20);
  Record border_ = Patterned(0x30);
  Record shadow_ = Patterned(0x40);
  Record aspect_ = Patterned(0x50);
  Record paragraph_ = Patterned(0x60);
  Record position_ = Patterned(0x70);
  Record canvas_ = Patterned(0x80);
};

}  // namespace

ORVEL_ENGINE_EXPORT TitleHost* GetTitleHost() {
  // Ownership passes to the caller as a raw pointer and comes back through ReleaseTitleHost, which
  // deletes it.
  TitleHost* engine = std::make_unique<RecordingEngine>().release();
  OrvelSendEvent("GetTitleHost", engine);
  return engine;
}

ORVEL_ENGINE_EXPORT HRESULT ReleaseTitleHost(TitleHost* engine) {
  // Reported before the deletion, so the pointer still names a live engine while the sink runs.
  OrvelSendEvent("ReleaseTitleHost", engine);
  // The cast is valid only for engines made by GetTitleHost above. Deletion goes through the
  // concrete type it was created with, and a null pointer deletes nothing.
  std::unique_ptr<RecordingEngine> owned(static_cast<RecordingEngine*>(engine));
  return S_OK;
}
