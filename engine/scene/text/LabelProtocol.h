#pragma once

#include <string>

namespace engine {

// What every text label offers: its text as a UTF-8 byte string.
class LabelProtocol {
public:
    virtual ~LabelProtocol() = default;
    virtual void setText(const std::string& text) = 0;
    virtual const std::string& getText() const = 0;
};

} // namespace engine
