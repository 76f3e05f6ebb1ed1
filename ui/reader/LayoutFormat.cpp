/*
 * Turns the bytes of a layout document into records and back. LayoutBitReader and LayoutBitWriter
 * code the single values; DocumentReader and DocumentWriter put them in file order, guided by the
 * same shape strings, so a change to one side needs its match on the other. Texts are stored once
 * in a table and referred to by index. A read error stays set, so the reader need not check after
 * every value. The writer builds its body first, because the table that precedes it in the file is
 * complete only afterwards.
 */
#include "ui/reader/LayoutFormat.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>

namespace engine::ui {

// Primitives

uint64_t LayoutBitReader::readGamma() {
    // Integers leave the cursor at a byte boundary, so one starts with a fresh byte and the bits
    // left over in its last byte are dropped.
    uint8_t byte = 0;
    // 8 means that no byte is loaded, so the first call fetches one.
    int bit = 8;
    auto nextBit = [&]() -> int {
        if (bit == 8) {
            byte = m_cursor.u8();
            bit = 0;
        }
        // Bits come out lowest first; writeGamma fills its bytes in the same order.
        return (byte >> bit++) & 1;
    };
    // Elias gamma code: n zeros, then the n + 1 bits of the value from the top one down. The byte
    // 0x14 yields 0, 0, 1, 0, 1: two zeros, then 101, which is 5.
    int zeros = 0;
    while (!m_cursor.failed() && nextBit() == 0) {
        // 63 zeros already announce a value of 64 bits, the most that fits.
        if (++zeros > 63) {
            m_cursor.fail();
            return 0;
        }
    }
    // A coded value is at least 1, so a result of 0 can only mean failure.
    if (m_cursor.failed())
        return 0;
    uint64_t value = 1;
    for (int i = 0; i < zeros; ++i)
        value = (value << 1) | static_cast<uint64_t>(nextBit());
    return m_cursor.failed() ? 0 : value;
}

// The stored number is one higher than the value, because the gamma code has no 0: a stored 5
// gives 4. A failed read also gives 0, so the caller has to ask failed() to tell the two apart.
uint32_t LayoutBitReader::readUnsigned() {
    const uint64_t v = readGamma();
    return v ? static_cast<uint32_t>(v - 1) : 0;
}

// Odd codes are zero and up, even codes are negative: 1, 2, 3, 4, 5 give 0, -1, 1, -2, 2. The
// negation is done in unsigned arithmetic, so the code for the lowest int32 does not overflow.
int32_t LayoutBitReader::readSigned() {
    const uint64_t v = readGamma();
    const uint64_t half = v / 2;
    return static_cast<int32_t>(static_cast<uint32_t>((v & 1) ? half : 0 - half));
}

// A leading byte picks the form: 0 to 3 are constants with no more bytes, 4 is a whole number as a
// signed code, and 5 or any higher byte is followed by the raw four-byte float.
float LayoutBitReader::readFloat() {
    switch (m_cursor.u8()) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2:
        return -1.0f;
    case 3:
        return 0.5f;
    case 4:
        return static_cast<float>(readSigned());
    default:
        return m_cursor.f32();
    }
}

std::string LayoutBitReader::readStringEntry() {
    const uint16_t length = m_cursor.u16be();
    std::span<const unsigned char> text = m_cursor.bytes(length);
    // Fewer bytes than announced means that the input ran out.
    if (text.size() != length)
        return {};
    std::string result(reinterpret_cast<const char*>(text.data()), text.size());
    // Cuts the text at its first zero byte, if it has one.
    result.resize(std::strlen(result.c_str()));
    return result;
}

// The value must be at least 1, since 0 has no top bit; writeUnsigned and writeSigned see to that.
// For 5, n is 2 and the bits 0, 0, 1, 0, 1 make the byte 0x14.
void LayoutBitWriter::writeGamma(uint64_t value) {
    const int n = 63 - std::countl_zero(value);
    uint8_t byte = 0;
    int bit = 0;
    auto put = [&](int b) {
        byte |= static_cast<uint8_t>(b << bit);
        if (++bit == 8) {
            m_writer.u8(byte);
            byte = 0;
            bit = 0;
        }
    };
    for (int i = 0; i < n; ++i)
        put(0);
    put(1);
    for (int i = n - 1; i >= 0; --i)
        put(static_cast<int>((value >> i) & 1));
    // The unused high bits of the last byte stay 0, and the next value begins in a new byte.
    if (bit != 0)
        m_writer.u8(byte);
}

void LayoutBitWriter::writeUnsigned(uint32_t value) {
    // Widened before the addition, so that the largest uint32 becomes 2^32 and not 0.
    writeGamma(uint64_t(value) + 1);
}

void LayoutBitWriter::writeSigned(int32_t value) {
    // In 64 bits, doubling the lowest int32 cannot overflow. 3 is coded as 7 and -3 as 6.
    const int64_t v = value;
    writeGamma(v > 0 ? static_cast<uint64_t>(2 * v + 1) : v == 0 ? 1 : static_cast<uint64_t>(-2 * v));
}

void LayoutBitWriter::writeFloat(float value) {
    const uint32_t bits = std::bit_cast<uint32_t>(value);
    // Negative zero keeps its sign only in the four-byte form.
    if (bits == std::bit_cast<uint32_t>(0.0f))
        m_writer.u8(0);
    else if (value == 1.0f)
        m_writer.u8(1);
    else if (value == -1.0f)
        m_writer.u8(2);
    else if (value == 0.5f)
        m_writer.u8(3);
    else if (value != 0.0f && value == std::trunc(value) && std::fabs(value) < 16777216.0f) {
        // Below 2^24 a float holds whole numbers exactly, and the cast fits an int32. 100 takes
        // this byte and two more for the code 201, against five in the raw form. Infinities and
        // NaN fail the test above and go raw.
        m_writer.u8(4);
        writeSigned(static_cast<int32_t>(value));
    } else {
        m_writer.u8(5);
        m_writer.f32(value);
    }
}

bool LayoutBitWriter::writeStringEntry(const std::string& text) {
    // The length field has 16 bits; a longer text is refused before any byte is written.
    if (text.size() > 0xffff)
        return false;
    m_writer.u16be(static_cast<uint16_t>(text.size()));
    m_writer.text(text);
    return true;
}

// Type table

namespace {

// A shape has one letter for each part of a value, in file order: f is a float, u an unsigned and
// i a signed integer, b a byte, s a reference into the string table.
struct TypeInfoRow {
    const char* label;
    const char* shape;
};

// The row number is the type number in the file, so moving a row changes the meaning of documents
// already written. "ffu" stands for two floats and an unsigned integer.
constexpr TypeInfoRow kTypes[kLayoutPropertyTypeCount] = {
    {"position", "ffu"}, {"size", "ffu"},         {"point", "ff"},
    {"pointLock", "ff"}, {"scaleLock", "ffu"},    {"degrees", "f"},
    {"integer", "i"},    {"float", "f"},          {"floatVar", "ff"},
    {"check", "b"},      {"spriteFrame", "ss"},   {"texture", "s"},
    {"byte", "b"},       {"color3", "bbb"},       {"color4Var", "ffffffff"},
    {"flip", "bb"},      {"blendFunc", "uu"},     {"fontFile", "s"},
    {"text", "s"},       {"fontTTF", "s"},        {"integerLabelled", "i"},
    {"block", "su"},     {"animation", "ss"},     {"layoutFile", "s"},
    {"string", "s"},     {"blockControl", "suu"}, {"floatScale", "fu"},
    {"floatXY", "ff"},
};

} // namespace

const char* layoutPropertyTypeLabel(uint32_t type) {
    return type < kLayoutPropertyTypeCount ? kTypes[type].label : nullptr;
}

// The match is exact, case included; a label that is not in the table gives -1.
int layoutPropertyTypeOfLabel(const std::string& label) {
    for (uint32_t i = 0; i < kLayoutPropertyTypeCount; ++i)
        if (label == kTypes[i].label)
            return static_cast<int>(i);
    return -1;
}

// An unknown type gets an empty shape, which reads and writes nothing, so property() checks the
// type before asking for one.
const char* layoutValueShape(uint32_t type) {
    return type < kLayoutPropertyTypeCount ? kTypes[type].shape : "";
}

// Keyframes can store less than properties do: a position drops its third part, "ffu" becoming
// "ff". A type not listed here has keyframes with a time and an easing but no value.
const char* layoutKeyframeShape(uint32_t type) {
    switch (type) {
    case kLayoutPosition:
    case kLayoutScaleLock:
    case kLayoutFloatXY:
        return "ff";
    case kLayoutDegrees:
        return "f";
    case kLayoutCheck:
    case kLayoutByte:
        return "b";
    case kLayoutSpriteFrame:
        return "ss";
    case kLayoutColor3:
        return "bbb";
    default:
        return "";
    }
}

// Reading

namespace {

// Reads the parts of a document in the order they are stored. readStringTable must run before
// anything that calls ref(). Records filled before a failure are incomplete and must be dropped.
class DocumentReader {
public:
    explicit DocumentReader(ByteCursor& cursor) : m_bits(cursor) {}

    bool failed() const { return m_bits.failed(); }

    bool readStringTable() {
        const uint32_t count = m_bits.readUnsigned();
        // Every entry takes at least two bytes, which bounds the count before the loop.
        for (uint32_t i = 0; i < count && !failed(); ++i)
            m_strings.push_back(m_bits.readStringEntry());
        return !failed();
    }

    // An index past the end of the table fails the whole document; the empty text returned then is
    // only a filler.
    std::string ref() {
        const uint32_t index = m_bits.readUnsigned();
        if (failed())
            return {};
        if (index >= m_strings.size()) {
            m_bits.fail();
            return {};
        }
        return m_strings[index];
    }

    // Floats, integers and strings go to separate lists, each in shape order, so "ffu" fills
    // floats[0], floats[1] and integers[0]. The kinds u, i and b share the integer list.
    LayoutValue value(const char* shape) {
        LayoutValue value;
        for (const char* kind = shape; *kind && !failed(); ++kind) {
            switch (*kind) {
            case 'f':
                value.floats.push_back(m_bits.readFloat());
                break;
            case 'u':
                value.integers.push_back(m_bits.readUnsigned());
                break;
            case 'i':
                value.integers.push_back(m_bits.readSigned());
                break;
            case 'b':
                value.integers.push_back(m_bits.readByte());
                break;
            case 's':
                value.strings.push_back(ref());
                break;
            }
        }
        return value;
    }

    // A value of the given type: a place or a size that is no finite number fails the document, since
    // the nodes, the clipping and the touch areas built from it could not hold it.
    LayoutValue typedValue(uint32_t type, const char* shape) {
        LayoutValue typed = value(shape);
        const bool placeOrSize = type == kLayoutPosition || type == kLayoutSize || type == kLayoutPoint ||
                                 type == kLayoutPointLock;
        if (placeOrSize &&
            !std::all_of(typed.floats.begin(), typed.floats.end(), [](float f) { return std::isfinite(f); }))
            m_bits.fail();
        return typed;
    }

    void timeline(LayoutTimelineRecord& t) {
        t.duration = m_bits.readFloat();
        t.name = ref();
        t.id = m_bits.readUnsigned();
        t.chainedId = m_bits.readSigned();
        const uint32_t callbacks = m_bits.readUnsigned();
        // The count is whatever the bytes say, up to the uint32 limit, so the loop also has to
        // stop at the first failed read.
        for (uint32_t i = 0; i < callbacks && !failed(); ++i) {
            LayoutCallbackRecord& c = t.callbacks.emplace_back();
            c.time = m_bits.readFloat();
            c.handler = ref();
            c.target = m_bits.readUnsigned();
        }
        const uint32_t sounds = m_bits.readUnsigned();
        for (uint32_t i = 0; i < sounds && !failed(); ++i) {
            LayoutSoundRecord& s = t.sounds.emplace_back();
            s.time = m_bits.readFloat();
            s.file = ref();
            s.pitch = m_bits.readFloat();
            s.pan = m_bits.readFloat();
            s.gain = m_bits.readFloat();
        }
    }

    void property(LayoutPropertyRecord& p) {
        p.type = m_bits.readUnsigned();
        p.name = ref();
        p.platform = m_bits.readByte();
        if (failed())
            return;
        // The value's encoding is unknown, so nothing after it can be read.
        if (p.type >= kLayoutPropertyTypeCount) {
            // Kept for the caller's error report; it stays -1 when the failure has another cause.
            m_unknownType = static_cast<int64_t>(p.type);
            m_bits.fail();
            return;
        }
        p.value = typedValue(p.type, layoutValueShape(p.type));
    }

    void node(LayoutNodeRecord& n, bool scriptControlled, int depth) {
        // Bounds the recursion, and with it the use of the stack, on deeply nested input. The root
        // has depth 0.
        if (depth > kLayoutMaxDepth) {
            m_bits.fail();
            return;
        }
        n.className = ref();
        // The name is stored only in script-controlled documents, so the flag has to be handed
        // down to every node; with the wrong flag all later reads would be out of place.
        if (scriptControlled)
            n.controllerName = ref();
        n.memberType = m_bits.readUnsigned();
        if (n.memberType != 0)
            n.memberName = ref();
        const uint32_t timelines = m_bits.readUnsigned();
        for (uint32_t i = 0; i < timelines && !failed(); ++i) {
            LayoutNodeTimelineRecord& t = n.timelines.emplace_back();
            t.id = m_bits.readUnsigned();
            const uint32_t tracks = m_bits.readUnsigned();
            for (uint32_t j = 0; j < tracks && !failed(); ++j) {
                LayoutTrackRecord& track = t.tracks.emplace_back();
                track.name = ref();
                track.type = m_bits.readUnsigned();
                const uint32_t keyframes = m_bits.readUnsigned();
                for (uint32_t k = 0; k < keyframes && !failed(); ++k) {
                    LayoutKeyframeRecord& key = track.keyframes.emplace_back();
                    key.time = m_bits.readFloat();
                    key.easing = m_bits.readUnsigned();
                    // Only easings 2 to 7 are followed by an option. The writer tests the same
                    // range; if the two differed, reading would slip out of step.
                    if (key.easing >= 2 && key.easing <= 7)
                        key.easingOption = m_bits.readFloat();
                    key.value = typedValue(track.type, layoutKeyframeShape(track.type));
                }
            }
        }
        // Both counts come before either list.
        const uint32_t regular = m_bits.readUnsigned();
        const uint32_t extra = m_bits.readUnsigned();
        for (uint32_t i = 0; i < regular && !failed(); ++i)
            property(n.properties.emplace_back());
        for (uint32_t i = 0; i < extra && !failed(); ++i)
            property(n.extraProperties.emplace_back());
        const uint32_t children = m_bits.readUnsigned();
        // The child is appended first and filled in place. n.children does not grow until the call
        // returns, so the reference stays valid through the recursion.
        for (uint32_t i = 0; i < children && !failed(); ++i)
            node(n.children.emplace_back(), scriptControlled, depth + 1);
    }

    LayoutBitReader m_bits;
    std::vector<std::string> m_strings;
    int64_t m_unknownType = -1;
};

} // namespace

LayoutReadResult readLayoutDocument(std::span<const unsigned char> bytes) {
    LayoutReadResult result;
    if (bytes.empty()) {
        result.error = LayoutReadError::NoBytes;
        return result;
    }
    ByteCursor cursor(bytes);
    if (cursor.u32() != 0x63636269u || cursor.failed()) { // "ibcc" read as one little-endian word
        result.error = LayoutReadError::BadMagic;
        return result;
    }
    DocumentReader reader(cursor);
    LayoutDocument document;
    document.version = reader.m_bits.readUnsigned();
    // Checked before the version is compared, because a failed read gives 0, which would pass for
    // a version number.
    if (reader.failed()) {
        result.error = LayoutReadError::Damaged;
        return result;
    }
    if (document.version != kLayoutVersion) {
        result.error = LayoutReadError::BadVersion;
        result.version = document.version;
        return result;
    }
    document.scriptControlled = reader.m_bits.readByte() != 0;
    if (!reader.readStringTable()) {
        result.error = LayoutReadError::Damaged;
        return result;
    }
    const uint32_t timelines = reader.m_bits.readUnsigned();
    for (uint32_t i = 0; i < timelines && !reader.failed(); ++i)
        reader.timeline(document.timelines.emplace_back());
    document.autoPlayId = reader.m_bits.readSigned();
    reader.node(document.root, document.scriptControlled, 0);
    // This one check covers the timelines, the auto-play id and the whole tree, since a failure
    // stays set.
    if (reader.failed()) {
        result.error = LayoutReadError::Damaged;
        result.unknownPropertyType = reader.m_unknownType;
        return result;
    }
    result.version = document.version;
    // The document is handed over only on this path; an error result carries none of the records
    // read so far.
    result.document = std::move(document);
    return result;
}

// Writing

namespace {

// Writes the part of the file that follows the string table and gathers the table while doing so.
class DocumentWriter {
public:
    DocumentWriter() : m_bits(m_body) {}

    void ref(const std::string& text) {
        // The index offered is the next free one and is used only for a new text: writing "a",
        // "b", "a" gives 0, 1, 0.
        auto [it, added] = m_index.try_emplace(text, static_cast<uint32_t>(m_strings.size()));
        if (added)
            m_strings.push_back(text);
        m_bits.writeUnsigned(it->second);
    }

    void value(const LayoutValue& v, const char* shape) {
        // One position for each list, since the shape mixes kinds that are stored apart.
        size_t f = 0, n = 0, s = 0;
        for (const char* kind = shape; *kind; ++kind) {
            switch (*kind) {
            case 'f':
                if (f >= v.floats.size())
                    return fail();
                m_bits.writeFloat(v.floats[f++]);
                break;
            case 'u':
            case 'i':
            case 'b': {
                if (n >= v.integers.size())
                    return fail();
                const int64_t x = v.integers[n++];
                // Records hold integers in 64 bits, so each is checked against the range of its
                // form before it is narrowed.
                if (*kind == 'u' && (x < 0 || x > UINT32_MAX))
                    return fail();
                if (*kind == 'i' && (x < INT32_MIN || x > INT32_MAX))
                    return fail();
                if (*kind == 'b' && (x < 0 || x > 255))
                    return fail();
                if (*kind == 'u')
                    m_bits.writeUnsigned(static_cast<uint32_t>(x));
                else if (*kind == 'i')
                    m_bits.writeSigned(static_cast<int32_t>(x));
                else
                    m_bits.writeByte(static_cast<uint8_t>(x));
                break;
            }
            case 's':
                if (s >= v.strings.size())
                    return fail();
                ref(v.strings[s++]);
                break;
            }
        }
        // Parts left over would be missing from the file, so too many fail just as too few do.
        if (f != v.floats.size() || n != v.integers.size() || s != v.strings.size())
            fail();
    }

    void property(const LayoutPropertyRecord& p) {
        if (p.type >= kLayoutPropertyTypeCount)
            return fail();
        m_bits.writeUnsigned(p.type);
        ref(p.name);
        m_bits.writeByte(p.platform);
        value(p.value, layoutValueShape(p.type));
    }

    void node(const LayoutNodeRecord& n, bool scriptControlled) {
        ref(n.className);
        if (scriptControlled)
            ref(n.controllerName);
        m_bits.writeUnsigned(n.memberType);
        if (n.memberType != 0)
            ref(n.memberName);
        m_bits.writeUnsigned(static_cast<uint32_t>(n.timelines.size()));
        for (const LayoutNodeTimelineRecord& t : n.timelines) {
            m_bits.writeUnsigned(t.id);
            m_bits.writeUnsigned(static_cast<uint32_t>(t.tracks.size()));
            for (const LayoutTrackRecord& track : t.tracks) {
                ref(track.name);
                m_bits.writeUnsigned(track.type);
                m_bits.writeUnsigned(static_cast<uint32_t>(track.keyframes.size()));
                for (const LayoutKeyframeRecord& key : track.keyframes) {
                    m_bits.writeFloat(key.time);
                    m_bits.writeUnsigned(key.easing);
                    if (key.easing >= 2 && key.easing <= 7)
                        m_bits.writeFloat(key.easingOption);
                    value(key.value, layoutKeyframeShape(track.type));
                }
            }
        }
        m_bits.writeUnsigned(static_cast<uint32_t>(n.properties.size()));
        m_bits.writeUnsigned(static_cast<uint32_t>(n.extraProperties.size()));
        for (const LayoutPropertyRecord& p : n.properties)
            property(p);
        for (const LayoutPropertyRecord& p : n.extraProperties)
            property(p);
        m_bits.writeUnsigned(static_cast<uint32_t>(n.children.size()));
        for (const LayoutNodeRecord& child : n.children)
            node(child, scriptControlled);
    }

    // Only sets the flag: the walk goes on, and writeLayoutDocument throws the bytes away at the
    // end.
    void fail() { m_failed = true; }

    // Declared before m_bits, which writes into it, so that it is constructed first.
    ByteWriter m_body;
    LayoutBitWriter m_bits;
    std::vector<std::string> m_strings;
    std::map<std::string, uint32_t> m_index;
    bool m_failed = false;
};

} // namespace

// Returns an empty vector when a value does not fit its type or a text is too long for its entry.
// The version is written as given, while readLayoutDocument accepts kLayoutVersion alone.
std::vector<unsigned char> writeLayoutDocument(const LayoutDocument& document) {
    DocumentWriter body;
    body.m_bits.writeUnsigned(static_cast<uint32_t>(document.timelines.size()));
    for (const LayoutTimelineRecord& t : document.timelines) {
        body.m_bits.writeFloat(t.duration);
        body.ref(t.name);
        body.m_bits.writeUnsigned(t.id);
        body.m_bits.writeSigned(t.chainedId);
        body.m_bits.writeUnsigned(static_cast<uint32_t>(t.callbacks.size()));
        for (const LayoutCallbackRecord& c : t.callbacks) {
            body.m_bits.writeFloat(c.time);
            body.ref(c.handler);
            body.m_bits.writeUnsigned(c.target);
        }
        body.m_bits.writeUnsigned(static_cast<uint32_t>(t.sounds.size()));
        for (const LayoutSoundRecord& s : t.sounds) {
            body.m_bits.writeFloat(s.time);
            body.ref(s.file);
            body.m_bits.writeFloat(s.pitch);
            body.m_bits.writeFloat(s.pan);
            body.m_bits.writeFloat(s.gain);
        }
    }
    body.m_bits.writeSigned(document.autoPlayId);
    body.node(document.root, document.scriptControlled);
    if (body.m_failed)
        return {};

    ByteWriter out;
    LayoutBitWriter bits(out);
    out.text("ibcc");
    bits.writeUnsigned(document.version);
    bits.writeByte(document.scriptControlled ? 1 : 0);
    bits.writeUnsigned(static_cast<uint32_t>(body.m_strings.size()));
    for (const std::string& text : body.m_strings)
        if (!bits.writeStringEntry(text))
            return {};
    // Values end on byte boundaries, so the body can be appended as it is.
    out.bytes(body.m_body.data());
    return out.take();
}

} // namespace engine::ui
