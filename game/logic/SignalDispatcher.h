#pragma once

#include "game/objects/core/GameObject.h"

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

class ByteBuffer;

namespace q::SignalSystem {

class SignalReceiver;

// The editable-property id that stands for no property.
inline constexpr int32_t NoProperty = 415;
// The deepest hop a signal is still delivered at; a chain reaches at most 501 receivers.
inline constexpr int32_t MaxSignalDepth = 500;
inline constexpr int32_t OutputSlotCount = 8;
// The most signal deliveries one tick runs. A level without a feedback loop stays far below it (a
// few hundred at most in the shipped levels); a loop that doubles its signals on every round (a
// random source sends once for its new value and once more for the signal it passes on) reaches it
// and stops there, whatever its depth.
inline constexpr int64_t MaxTickDeliveries = 200000;

using ReceiverMap = std::unordered_map<const GameObject*, SignalReceiver*>;

// The output part of a logic object (and of the obstacle and the object emitter): eight numbered
// output slots, each naming at most one receiver. A signal is a pulse without a value; send()
// delivers it at once, depth first, within the caller's call chain.
//
// Whenever slot s names receiver R, R's sources list this dispatcher (once per such slot). The
// destructor detaches nothing: the owner calls disconnectAll() before it is destroyed. Every
// change of a connection is mirrored in the editor's connection lines (ConnectionLines).
class SignalDispatcher {
public:
    explicit SignalDispatcher(GameObject* owner) : owner(owner) {}
    virtual ~SignalDispatcher() = default;

    SignalDispatcher(const SignalDispatcher&) = delete;
    SignalDispatcher& operator=(const SignalDispatcher&) = delete;

    // Delivers one signal from the slot: nothing beyond depth 500 or from an empty slot; otherwise
    // the receiver runs, and when its owner is an event, a filter or a random value source, the
    // owner's own slots named by the receiver's mask send at depth + 1, lowest bit first.
    virtual void send(int32_t slot, int32_t depth);
    // The depth of the signal whose receiver runs right now; -1 outside any delivery. What a
    // receiver sends in its turn (a value source's publish) goes one deeper, so that a feedback
    // loop ends at the same limit as a chain of relays.
    static int32_t deliveryDepth() { return s_deliveryDepth; }
    virtual void setEnabled(bool flag) { enabled = flag; }
    // The property under which the slot's connection is drawn in the editor.
    virtual int32_t outputPropertyId(int32_t slot) const;

    // Points the slot at the receiver (null empties it).
    void connect(int32_t slot, SignalReceiver* receiver);
    // Empties every slot; the step before the owner's destruction.
    void disconnectAll();
    // Empties every slot that names the receiver.
    void disconnectReceiver(SignalReceiver* receiver);
    // Connects every slot as the other's is connected, then copies both flags.
    void copyConnections(const SignalDispatcher& other);

    // The connection record: byte enabled, byte alwaysActive, byte mask of the saved slots, then
    // one int16 object index per saved slot. A slot is saved when its receiver's owner is in the
    // map. Always 0.
    int32_t writeConnections(ByteBuffer& buffer, const SaveMap& saveMap) const;
    // Before version 37 the record has no alwaysActive byte. A target without a receiver leaves
    // the slot empty; an index that names no object read is a damaged record (1).
    int32_t readConnections(int32_t version, ByteBuffer& buffer, const ObjectTable& objects,
                            const ReceiverMap& receivers);

    bool enabled = true;
    bool alwaysActive = false;
    GameObject* owner = nullptr;
    std::array<SignalReceiver*, OutputSlotCount> outputs{};

private:
    static inline int32_t s_deliveryDepth = -1;
};

// The signal work of one tick: the deliveries it runs and those it dropped past the bound. A tick
// of the world opens its count; a signal sent outside any tick (a restart, the editor) opens one of
// its own that ends when it does. When a count ends with deliveries dropped, one log line says how
// many.
class SignalWork {
public:
    class Tick {
    public:
        Tick();
        ~Tick();
        Tick(const Tick&) = delete;
        Tick& operator=(const Tick&) = delete;

    private:
        bool m_opened = false;
    };

    // Takes one delivery of the open count: false (and counted as dropped) past the bound.
    static bool take();
    static bool open() { return s_open; }
    // What the last count that ended dropped (0 when it dropped nothing).
    static int64_t lastDropped() { return s_lastDropped; }

private:
    static inline bool s_open = false;
    static inline int64_t s_delivered = 0;
    static inline int64_t s_dropped = 0;
    static inline int64_t s_lastDropped = 0;
};

// The input part of events, filters and random value sources: which dispatchers point at it, and
// for each arriving signal which of the owner's own outputs fire next.
class SignalReceiver {
public:
    // relay: the owner's own dispatcher, through which the signal goes on.
    SignalReceiver(GameObject* owner, SignalDispatcher* relay) : owner(owner), relay(relay) {}
    // Empties every dispatcher slot that names this receiver.
    virtual ~SignalReceiver();

    SignalReceiver(const SignalReceiver&) = delete;
    SignalReceiver& operator=(const SignalReceiver&) = delete;

    // Called once per arriving signal: bit i asks for the owner's output slot i to fire.
    virtual uint8_t receive() = 0;
    // Removes the first entry of the dispatcher.
    void removeSource(SignalDispatcher* dispatcher);

    std::vector<SignalDispatcher*> sources;
    GameObject* owner = nullptr;
    SignalDispatcher* relay = nullptr;
};

} // namespace q::SignalSystem
