// The level-service client's reply readers on arbitrary bytes: every kind that reads a reply takes
// the same bytes, and each reader of a list, a name or a registration ends in exactly one owner call.
#include "online/service/WebServiceClient.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

class CountingOwner : public ServerCallbackListener {
public:
    void onFeedsReceived(const std::vector<OnlineFeed>&) override { ++calls; }
    void onLevelListReceived(const std::vector<OnlineLevel>&) override { ++calls; }
    void onUserNameChecked(bool) override { ++calls; }
    void onUserRegistered() override { ++calls; }
    void onUserNameUpdated() override { ++calls; }
    void onRequestFailed(int32_t, const HttpError&) override { ++calls; }
    int calls = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A heap copy of exactly the input, so that AddressSanitizer sees a read past it.
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[size ? size : 1]);
    std::copy(data, data + size, bytes.get());
    const auto length = static_cast<uint32_t>(size);
    WebServiceClient client;
    CountingOwner owner;
    OnlineLevel level;
    WebServiceClient::Listener* listener = client.createListener(&owner);
    listener->level = &level;
    client.parseFeeds(bytes.get(), length, *listener);
    client.parseLevelList(bytes.get(), length, *listener);
    client.parseUserNameCheck(bytes.get(), length, *listener);
    client.parseRegistration(bytes.get(), length, *listener);
    client.parseUserNameUpdate(bytes.get(), length, *listener);
    client.parseLevel(bytes.get(), length, *listener);
    if (owner.calls != 5)
        __builtin_trap();
    return 0;
}
