#pragma once

#include "engine/core/files/ByteCursor.h"
#include "engine/core/files/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine::ui {

// The ".ccbi" layout document as data: what the bytes say, before any node exists. The reader of
// the engine decodes a whole document into this form first (so a damaged document fails before a
// node is made), and the tools compile and dump it; the reading and the writing of every record
// stand side by side here, on the byte cursor.

// The primitives: bits taken least-significant first from each byte; unsigned integers in an
// Elias-gamma code (n zero bits, a one bit, then n bits most significant first: the value is
// 2^n + those bits - 1) after which the cursor moves on to the next whole byte; signed integers
// as the same code mapped odd v -> v / 2, even v -> -(v / 2); typed floats (a type byte: 0 is 0,
// 1 is 1, 2 is -1, 3 is 0.5, 4 a signed integer, anything else four bytes of IEEE single); string
// entries (a 16-bit big-endian length, the text ending at the first NUL within it).
class LayoutBitReader {
public:
    explicit LayoutBitReader(ByteCursor& cursor) : m_cursor(cursor) {}

    uint32_t readUnsigned();
    int32_t readSigned();
    uint8_t readByte() { return m_cursor.u8(); }
    float readFloat();
    std::string readStringEntry();
    bool failed() const { return m_cursor.failed(); }
    void fail() { m_cursor.fail(); }
    ByteCursor& cursor() { return m_cursor; }

private:
    uint64_t readGamma();
    ByteCursor& m_cursor;
};

class LayoutBitWriter {
public:
    explicit LayoutBitWriter(ByteWriter& writer) : m_writer(writer) {}

    void writeUnsigned(uint32_t value);
    void writeSigned(int32_t value);
    void writeByte(uint8_t value) { m_writer.u8(value); }
    // The shortest form that gives the same float back (the exact bits).
    void writeFloat(float value);
    // False, writing nothing, for a text longer than 65535 bytes.
    bool writeStringEntry(const std::string& text);

private:
    void writeGamma(uint64_t value);
    ByteWriter& m_writer;
};

// The property type ids and the labels our tools use for them.
enum LayoutPropertyType : uint32_t {
    kLayoutPosition = 0,
    kLayoutSize = 1,
    kLayoutPoint = 2,
    kLayoutPointLock = 3,
    kLayoutScaleLock = 4,
    kLayoutDegrees = 5,
    kLayoutInteger = 6,
    kLayoutFloat = 7,
    kLayoutFloatVar = 8,
    kLayoutCheck = 9,
    kLayoutSpriteFrame = 10,
    kLayoutTexture = 11,
    kLayoutByte = 12,
    kLayoutColor3 = 13,
    kLayoutColor4Var = 14,
    kLayoutFlip = 15,
    kLayoutBlendFunc = 16,
    kLayoutFontFile = 17,
    kLayoutText = 18,
    kLayoutFontTTF = 19,
    kLayoutIntegerLabelled = 20,
    kLayoutBlock = 21,
    kLayoutAnimation = 22,
    kLayoutFile = 23,
    kLayoutString = 24,
    kLayoutBlockControl = 25,
    kLayoutFloatScale = 26,
    kLayoutFloatXY = 27,
    kLayoutPropertyTypeCount = 28,
};

// The label of a type id ("position", "scaleLock", ...), or null outside 0 to 27.
const char* layoutPropertyTypeLabel(uint32_t type);
// The type id of a label, or -1.
int layoutPropertyTypeOfLabel(const std::string& label);

// The items of a value in the order they are encoded, by kind: 'f' typed float, 'u' unsigned,
// 'i' signed, 'b' byte, 's' string reference. A property value of type t has the shape
// layoutValueShape(t); a keyframe value of a track of type t has layoutKeyframeShape(t).
const char* layoutValueShape(uint32_t type);
const char* layoutKeyframeShape(uint32_t type);

// One value: its items in shape order, each kind in its own list.
struct LayoutValue {
    std::vector<float> floats;
    std::vector<int64_t> integers; // unsigned, signed and byte items
    std::vector<std::string> strings;

    bool operator==(const LayoutValue&) const = default;
};

struct LayoutKeyframeRecord {
    float time = 0.0f;
    uint32_t easing = 1;
    float easingOption = 0.0f; // written only for easing types 2 to 7
    LayoutValue value;
    bool operator==(const LayoutKeyframeRecord&) const = default;
};

struct LayoutTrackRecord {
    std::string name;
    uint32_t type = 0;
    std::vector<LayoutKeyframeRecord> keyframes;
    bool operator==(const LayoutTrackRecord&) const = default;
};

struct LayoutNodeTimelineRecord {
    uint32_t id = 0;
    std::vector<LayoutTrackRecord> tracks;
    bool operator==(const LayoutNodeTimelineRecord&) const = default;
};

struct LayoutPropertyRecord {
    uint32_t type = 0;
    std::string name;
    uint8_t platform = 0; // 0 and 1 apply here, others are read and not applied
    LayoutValue value;
    bool operator==(const LayoutPropertyRecord&) const = default;
};

struct LayoutNodeRecord {
    std::string className;
    std::string controllerName; // present only in script-controlled documents
    uint32_t memberType = 0;    // 0 none, 1 document root, 2 owner
    std::string memberName;
    std::vector<LayoutNodeTimelineRecord> timelines;
    std::vector<LayoutPropertyRecord> properties;
    std::vector<LayoutPropertyRecord> extraProperties;
    std::vector<LayoutNodeRecord> children;
    bool operator==(const LayoutNodeRecord&) const = default;
};

struct LayoutCallbackRecord {
    float time = 0.0f;
    std::string handler;
    uint32_t target = 0; // 1 document root, 2 owner
    bool operator==(const LayoutCallbackRecord&) const = default;
};

struct LayoutSoundRecord {
    float time = 0.0f;
    std::string file;
    float pitch = 1.0f, pan = 0.0f, gain = 1.0f;
    bool operator==(const LayoutSoundRecord&) const = default;
};

struct LayoutTimelineRecord {
    float duration = 0.0f;
    std::string name;
    uint32_t id = 0;
    int32_t chainedId = -1;
    std::vector<LayoutCallbackRecord> callbacks;
    std::vector<LayoutSoundRecord> sounds;
    bool operator==(const LayoutTimelineRecord&) const = default;
};

struct LayoutDocument {
    uint32_t version = 5;
    bool scriptControlled = false;
    std::vector<LayoutTimelineRecord> timelines;
    int32_t autoPlayId = -1;
    LayoutNodeRecord root;
    bool operator==(const LayoutDocument&) const = default;
};

inline constexpr uint32_t kLayoutVersion = 5;

// Why a read gave no document.
enum class LayoutReadError { None, NoBytes, BadMagic, BadVersion, Damaged };

struct LayoutReadResult {
    std::optional<LayoutDocument> document;
    LayoutReadError error = LayoutReadError::None;
    uint32_t version = 0;             // the file's version, for the version warning
    int64_t unknownPropertyType = -1; // a property type id outside 0 to 27 that stopped the read
};

// Decodes a whole document. Anything that runs past the end, a string reference outside the
// table, a property type outside 0 to 27 and nesting deeper than kLayoutMaxDepth is damage.
LayoutReadResult readLayoutDocument(std::span<const unsigned char> bytes);
inline constexpr int kLayoutMaxDepth = 256;

// Encodes a document; the string table holds every text once, in the order of first use. Empty
// when a value does not match the shape of its type or a text is too long.
std::vector<unsigned char> writeLayoutDocument(const LayoutDocument& document);

} // namespace engine::ui
